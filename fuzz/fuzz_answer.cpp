// The answer to a request, a pure function of the request and the tree: any method, target, Range
// and If-Range against a small tree. The input is the request's fields, one a line:
//   method \n target \n [Range value] \n [anything: an If-Range header is present]
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "checks.h"

namespace {

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (true) {
        const std::size_t end = text.find('\n');
        out.push_back(text.substr(0, end));
        if (end == std::string_view::npos) return out;
        text.remove_prefix(end + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string_view> fields = lines({reinterpret_cast<const char*>(data), size});
    launcher::Request request;
    request.method = fields[0];
    request.target = fields.size() > 1 ? fields[1] : std::string_view("/");
    if (fields.size() > 2) request.range = fields[2];
    request.has_if_range = fields.size() > 3;

    const launcher::Answer answer = fuzzcheck::fileServer().answer(request);
    const fuzzcheck::Head head = fuzzcheck::headOf(answer);
    fuzzcheck::checkHead(head);

    if (request.method == "HEAD") {
        // The headers of GET, and no body.
        launcher::Request get = request;
        get.method = "GET";
        const launcher::Answer full = fuzzcheck::fileServer().answer(get);
        fuzzcheck::require(answer.body().empty(), "a body in an answer to HEAD");
        fuzzcheck::require(answer.status == full.status, "HEAD and GET differ in status");
        fuzzcheck::require(fuzzcheck::headOf(full).headers == head.headers, "HEAD and GET differ in headers");
        fuzzcheck::checkBody(head, full.body(), !full.body_generated);
        return 0;
    }
    if (request.method != "GET") {
        fuzzcheck::require(answer.status == 405 && head.value("allow") == "GET, HEAD", "another method served");
    }
    fuzzcheck::checkBody(head, answer.body(), !answer.body_generated);
    return 0;
}
