// The HTTP session fed arbitrary bytes, split at arbitrary points, over an in-memory connection
// (launcher::serveInMemory): the same parsing, answering and keep-alive code as over TCP.
//
// The input is read with FuzzedDataProvider: chunk lengths come from its end, chunk bytes from its
// front, so a seed that is a plain request stays that request, cut somewhere.
//
// Everything the session wrote is read back as a client would: a sequence of well-formed answers,
// each body exactly as long as its Content-Length (an answer to HEAD has none: it is followed at
// once by the next answer or by the end), each body checked against the tree, and nothing after
// an answer that closes the connection.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checks.h"
#include "httpserver.h"
#include "httpwire.h"

namespace {

using fuzzcheck::require;

// Reads one head from the front of `out`; false when `out` does not start with a well-formed one.
fuzzcheck::Head readHead(std::string_view& out) {
    const std::size_t end = out.find("\r\n\r\n");
    require(end != std::string_view::npos, "an answer without the end of its head");
    std::string_view text = out.substr(0, end + 2);
    out.remove_prefix(end + 4);

    fuzzcheck::Head head;
    const std::size_t line_end = text.find("\r\n");
    const std::string_view status_line = text.substr(0, line_end);
    text.remove_prefix(line_end + 2);
    require(status_line.size() > 13 && status_line.substr(0, 9) == "HTTP/1.1 " && status_line[12] == ' ',
            "a malformed status line");
    for (char c : status_line.substr(9, 3)) require(c >= '0' && c <= '9', "a status that is not three digits");
    head.status = static_cast<unsigned>(std::stoul(std::string(status_line.substr(9, 3))));
    require(status_line.substr(13) == launcher::reasonPhrase(head.status), "a reason phrase of another status");

    while (!text.empty()) {
        const std::size_t eol = text.find("\r\n");
        const std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol + 2);
        const std::size_t colon = line.find(": ");
        require(colon != std::string_view::npos && colon > 0, "a header line without a name and value");
        head.headers.emplace_back(std::string(line.substr(0, colon)), std::string(line.substr(colon + 2)));
        require(line.find('\r') == std::string_view::npos && line.find('\n') == std::string_view::npos,
                "a line break inside a header line");
    }
    return head;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::vector<std::string> chunks;
    while (input.remaining_bytes() > 0) {
        const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(1, 300);
        chunks.push_back(input.ConsumeBytesAsString(length));
    }
    const std::vector<std::string_view> views(chunks.begin(), chunks.end());

    const std::string written = launcher::serveInMemory(fuzzcheck::fileServer(), views);

    std::string_view out = written;
    while (!out.empty()) {
        const fuzzcheck::Head head = readHead(out);
        fuzzcheck::checkHead(head);
        require(head.value("date").size() == 29, "an answer without a Date");
        const std::string connection = head.value("connection");
        const bool closes = connection == "close";
        // A request the session cannot read closes the connection; a 400 of the file server (a
        // bad escape, say) comes after a complete request and may keep it.
        if (head.status == 431) require(closes, "a request over the limit that keeps the connection");

        std::size_t length = std::stoul(head.value("content-length"));
        // An answer to HEAD: its Content-Length is that of GET, and the next answer, or the end,
        // follows at once. No body of the tree or of an error starts like an answer.
        const bool head_only = length > 0 && (out.empty() || out.substr(0, 9) == "HTTP/1.1 ");
        if (head_only) {
            require(head.status == 200 || head.status == 206 || head.status == 404 || head.status == 405 ||
                        head.status == 416 || head.status == 400,
                    "a body missing");
            length = 0;
        } else {
            require(out.size() >= length, "a body shorter than its Content-Length");
            fuzzcheck::checkBody(head, out.substr(0, length), false);
        }
        out.remove_prefix(length);
        if (closes) require(out.empty(), "bytes after an answer that closes the connection");
    }
    return 0;
}
