// The Range header parser on arbitrary headers and sizes. The input's first byte picks the size:
// below 0xF0 it is the size itself (small sizes are where the edges are), otherwise the next eight
// bytes are it. The rest is the header.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "byterange.h"
#include "checks.h"

using fuzzcheck::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::uint64_t length = data[0];
    std::size_t used = 1;
    if (data[0] >= 0xF0 && size >= 9) {
        std::memcpy(&length, data + 1, sizeof length);
        used = 9;
    }
    const std::string_view header(reinterpret_cast<const char*>(data + used), size - used);
    const byterange::Parsed parsed = byterange::parse(header, length);

    switch (parsed.kind) {
        case byterange::Parsed::Kind::None:
        case byterange::Parsed::Kind::Unsatisfiable:
            require(parsed.ranges.empty(), "ranges kept with nothing to serve");
            break;
        case byterange::Parsed::Kind::Ranges:
            require(!parsed.ranges.empty(), "no range in a satisfiable header");
            for (const byterange::Range& r : parsed.ranges) {
                require(r.first <= r.last && r.last < length, "a range outside the representation");
                require(r.length() >= 1 && r.length() <= length, "a range of impossible length");
            }
            break;
    }
    if (length == 0) require(parsed.kind == byterange::Parsed::Kind::None, "a range of an empty representation");

    // One range spec per comma-separated element at most.
    std::size_t elements = 1;
    for (char c : header) elements += c == ',';
    require(parsed.ranges.size() <= elements, "more ranges than elements");

    // Blanks around the header change nothing.
    const byterange::Parsed padded = byterange::parse(" \t" + std::string(header) + "\t ", length);
    require(padded.kind == parsed.kind && padded.ranges == parsed.ranges, "blanks around the header changed it");
    return 0;
}
