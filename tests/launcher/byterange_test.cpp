#include "byterange.h"

#include <gtest/gtest.h>

namespace {

using byterange::Parsed;
using Kind = byterange::Parsed::Kind;

TEST(RangeHeader, ParsesAgainstTheSize) {
    const struct {
        std::string_view header;
        std::uint64_t size;
        Kind kind;
        std::vector<byterange::Range> ranges;
    } cases[] = {
        {"bytes=0-3", 10, Kind::Ranges, {{0, 3}}},
        {"bytes=2-", 10, Kind::Ranges, {{2, 9}}},
        {"bytes=-3", 10, Kind::Ranges, {{7, 9}}},
        {"bytes=-30", 10, Kind::Ranges, {{0, 9}}},  // a suffix longer than the file is the file
        {"bytes=5-500", 10, Kind::Ranges, {{5, 9}}},
        {"bytes=9-9", 10, Kind::Ranges, {{9, 9}}},
        {"Bytes = 1-2 ,, 4-5 ", 10, Kind::Ranges, {{1, 2}, {4, 5}}},
        {"bytes=20-30, 1-1", 10, Kind::Ranges, {{1, 1}}},  // non-overlapping ranges are dropped
        {"bytes=0-99999999999999999999999", 10, Kind::Ranges, {{0, 9}}},
        // Well-formed, but nothing overlaps.
        {"bytes=10-", 10, Kind::Unsatisfiable, {}},
        {"bytes=10-20, 30-40", 10, Kind::Unsatisfiable, {}},
        {"bytes=-0", 10, Kind::Unsatisfiable, {}},
        {"bytes=99999999999999999999999-", 10, Kind::Unsatisfiable, {}},
        // Malformed or not about bytes: ignored.
        {"", 10, Kind::None, {}},
        {"bytes=", 10, Kind::None, {}},
        {"bytes=,", 10, Kind::None, {}},
        {"bytes=3-1", 10, Kind::None, {}},
        {"bytes=a-b", 10, Kind::None, {}},
        {"bytes=1", 10, Kind::None, {}},
        {"bytes=--1", 10, Kind::None, {}},
        {"bytes=0-1, x", 10, Kind::None, {}},
        {"bytes=+1-2", 10, Kind::None, {}},
        {"items=0-1", 10, Kind::None, {}},
        {"bytes 0-1", 10, Kind::None, {}},
        // A file of no bytes has no range to give.
        {"bytes=0-", 0, Kind::None, {}},
        {"bytes=-5", 0, Kind::None, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        const Parsed parsed = byterange::parse(c.header, c.size);
        EXPECT_EQ(parsed.kind, c.kind);
        EXPECT_EQ(parsed.ranges, c.ranges);
    }
}

}  // namespace
