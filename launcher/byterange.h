// The Range request header, for byte ranges of one representation.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace byterange {

struct Range {
    std::uint64_t first = 0;  // inclusive
    std::uint64_t last = 0;   // inclusive, below the size

    std::uint64_t length() const { return last - first + 1; }
    friend bool operator==(const Range&, const Range&) = default;
};

struct Parsed {
    enum class Kind {
        None,           // no usable header: malformed, another unit, or an empty representation
        Ranges,         // at least one range overlaps the representation
        Unsatisfiable,  // well-formed, but no range overlaps
    };
    Kind kind = Kind::None;
    std::vector<Range> ranges;  // the satisfiable ones, in request order, clipped to the size
};

// Parses `header` ("bytes=0-99, 200-, -50") against a representation of `size` bytes. Ranges that
// do not overlap are dropped; any syntax error makes the whole header malformed
// (ignored, as the HTTP rules ask of a server that cannot use it). A representation of zero bytes
// has no byte to name, so its Range headers are ignored.
Parsed parse(std::string_view header, std::uint64_t size);

}  // namespace byterange
