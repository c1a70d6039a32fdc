// The request path decoder and cleaner (and the escapes that build redirects and listings) on
// arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks.h"
#include "urlpath.h"

namespace {

using fuzzcheck::require;

std::vector<std::string_view> segments(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        out.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

void checkCleaned(std::string_view decoded) {
    const std::string cleaned = urlpath::clean(decoded);
    if (!cleaned.empty()) {
        require(cleaned.front() != '/' && cleaned.back() != '/', "a cleaned path with an outer slash");
        for (std::string_view segment : segments(cleaned)) {
            require(!segment.empty(), "a cleaned path with an empty segment");
            require(segment != "." && segment != "..", "a cleaned path with a dot segment");
        }
    }
    require(urlpath::clean(cleaned) == cleaned, "cleaning twice changes the path");
    require(urlpath::clean("/" + std::string(decoded)) == cleaned, "a leading slash changes the cleaned path");

    // Without "..", cleaning only drops empty and "." segments.
    bool climbs = false;
    std::string expected;
    for (std::string_view segment : segments(decoded)) {
        if (segment == "..") climbs = true;
        if (segment.empty() || segment == ".") continue;
        if (!expected.empty()) expected += '/';
        expected += segment;
    }
    if (!climbs) require(cleaned == expected, "cleaning changed more than empty and dot segments");

    // Whatever climbs, the result is reached from the root by going down only: a path that
    // starts with as many ".." as it likes names the same place as without them.
    require(urlpath::clean("../../../" + std::string(decoded)) == cleaned, "a path climbed above the root");

    const std::string_view last = urlpath::lastSegment(decoded);
    require(last.find('/') == std::string_view::npos, "a last segment with a slash");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::optional<std::string> decoded = urlpath::percentDecode(input);
    if (decoded) {
        require(decoded->find('\0') == std::string::npos, "a decoded NUL byte");
        require(decoded->size() <= input.size(), "decoding made the path longer");
        if (input.find('%') == std::string_view::npos) require(*decoded == input, "decoding changed a path without escapes");
        checkCleaned(*decoded);
    } else {
        const bool has_nul = input.find('\0') != std::string_view::npos;
        const bool has_escape = input.find('%') != std::string_view::npos;
        require(has_nul || has_escape, "a path without escapes or NUL refused");
    }
    checkCleaned(input);

    // A segment escaped for a redirect or a listing link decodes back to itself.
    const std::string escaped = urlpath::escapeSegment(input);
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        if (c == '%') {
            require(i + 2 < escaped.size() && isHex(escaped[i + 1]) && isHex(escaped[i + 2]), "a broken escape");
            i += 2;
            continue;
        }
        require(c != '/' && c != '?' && c != '#' && static_cast<unsigned char>(c) > 0x20 &&
                    static_cast<unsigned char>(c) < 0x7f,
                "an unescaped character in a segment");
    }
    if (input.find('\0') == std::string_view::npos) {
        require(urlpath::percentDecode(escaped) == std::optional<std::string>(input), "an escape that does not decode back");
    }

    const std::string html = urlpath::escapeHtml(input);
    require(html.find_first_of("<>\"'") == std::string::npos, "markup left in escaped text");
    return 0;
}
