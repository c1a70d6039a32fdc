#include "byterange.h"

#include <limits>
#include <optional>

namespace byterange {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Digits only, at least one; saturates instead of overflowing, since a huge position is still a
// well-formed one.
std::optional<std::uint64_t> parseNumber(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        auto digit = static_cast<std::uint64_t>(c - '0');
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    return value;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

}  // namespace

Parsed parse(std::string_view header, std::uint64_t size) {
    header = trim(header);
    std::size_t eq = header.find('=');
    if (eq == std::string_view::npos || !equalsIgnoreCase(trim(header.substr(0, eq)), "bytes")) return {};
    if (size == 0) return {};

    Parsed out;
    bool any_spec = false;
    std::string_view set = header.substr(eq + 1);
    while (true) {
        std::size_t comma = set.find(',');
        std::string_view spec = trim(set.substr(0, comma));
        if (!spec.empty()) {  // empty list elements are allowed
            any_spec = true;
            std::size_t dash = spec.find('-');
            if (dash == std::string_view::npos) return {};
            std::string_view first_text = spec.substr(0, dash);
            std::string_view last_text = spec.substr(dash + 1);
            if (first_text.empty()) {
                std::optional<std::uint64_t> suffix = parseNumber(last_text);
                if (!suffix) return {};
                if (*suffix > 0) {
                    std::uint64_t take = *suffix < size ? *suffix : size;
                    out.ranges.push_back({size - take, size - 1});
                }
            } else {
                std::optional<std::uint64_t> first = parseNumber(first_text);
                if (!first) return {};
                std::uint64_t last = kMax;
                if (!last_text.empty()) {
                    std::optional<std::uint64_t> parsed_last = parseNumber(last_text);
                    if (!parsed_last || *parsed_last < *first) return {};
                    last = *parsed_last;
                }
                if (*first < size) out.ranges.push_back({*first, last < size ? last : size - 1});
            }
        }
        if (comma == std::string_view::npos) break;
        set.remove_prefix(comma + 1);
    }
    if (!any_spec) return {};
    out.kind = out.ranges.empty() ? Parsed::Kind::Unsatisfiable : Parsed::Kind::Ranges;
    return out;
}

}  // namespace byterange
