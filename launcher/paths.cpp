#include "paths.h"

#include <cctype>

namespace paths {
namespace {

std::string joinNonEmpty(const std::vector<std::string_view>& components, char sep) {
    std::string joined;
    for (std::string_view c : components) {
        if (c.empty()) continue;
        // No separator after one that is there already: "\\" + "x" must not become a UNC path.
        if (!joined.empty() && joined.back() != sep && joined.back() != '/') joined += sep;
        joined += c;
    }
    return joined;
}

// Length of a leading drive ("C:") or UNC share ("\\host\share") in a backslash-only path.
std::size_t windowsVolumeLength(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        return 2;
    }
    if (path.size() > 2 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\') {
        std::size_t host_end = path.find('\\', 2);
        if (host_end == std::string_view::npos || host_end + 1 >= path.size() ||
            path[host_end + 1] == '\\') {
            return 0;  // not a complete \\host\share: treated as an ordinary rooted path
        }
        std::size_t share_end = path.find('\\', host_end + 1);
        return share_end == std::string_view::npos ? path.size() : share_end;
    }
    return 0;
}

}  // namespace

std::string cleanSegments(std::string_view path, char sep, bool rooted) {
    std::vector<std::string_view> kept;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(sep, start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view segment = path.substr(start, end - start);
        start = end + 1;
        if (segment.empty() || segment == ".") continue;
        if (segment == "..") {
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
            } else if (!rooted) {
                kept.push_back(segment);
            }
            continue;
        }
        kept.push_back(segment);
    }
    std::string out;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) out += sep;
        out += kept[i];
    }
    return out;
}

std::string joinWindows(const std::vector<std::string_view>& components) {
    std::string joined = joinNonEmpty(components, '\\');
    if (joined.empty()) return joined;
    for (char& c : joined) {
        if (c == '/') c = '\\';
    }
    std::size_t volume_length = windowsVolumeLength(joined);
    std::string_view volume = std::string_view(joined).substr(0, volume_length);
    std::string_view rest = std::string_view(joined).substr(volume_length);
    bool rooted = !rest.empty() && rest.front() == '\\';
    std::string out(volume);
    if (rooted) out += '\\';
    out += cleanSegments(rest, '\\', rooted);
    return out.empty() ? "." : out;
}

std::string joinPosix(const std::vector<std::string_view>& components) {
    std::string joined = joinNonEmpty(components, '/');
    if (joined.empty()) return joined;
    const bool rooted = joined.front() == '/';
    std::string cleaned = rooted ? "/" : "";
    cleaned += cleanSegments(joined, '/', rooted);
    return cleaned.empty() ? "." : cleaned;
}

}  // namespace paths
