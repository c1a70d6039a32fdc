#include "content_types.h"

#include <algorithm>
#include <cctype>

namespace launcher {
namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The media type without parameters, lower case and trimmed ("Text/Plain; x=y" gives "text/plain").
std::string essence(std::string_view type) {
    std::string_view head = type.substr(0, type.find(';'));
    while (!head.empty() && std::isspace(static_cast<unsigned char>(head.back()))) head.remove_suffix(1);
    while (!head.empty() && std::isspace(static_cast<unsigned char>(head.front()))) head.remove_prefix(1);
    return lower(head);
}

}  // namespace

ContentTypes::ContentTypes(const std::map<std::string, std::string>& system)
    : table_{
          {".html", "text/html; charset=utf-8"},
          {".js", "text/javascript; charset=utf-8"},
          {".css", "text/css; charset=utf-8"},
          {".svg", "image/svg+xml"},
          {".json", "application/json"},
      } {
    for (const auto& [raw_extension, raw_type] : system) {
        std::string extension = lower(raw_extension);
        std::string type = raw_type;
        std::string base = essence(type);
        if (base.empty() || base.find('/') == std::string::npos) continue;
        if (extension == ".js" && base == "text/plain") continue;
        if (base.rfind("text/", 0) == 0 && lower(type).find("charset=") == std::string::npos) {
            type += "; charset=utf-8";
        }
        table_[extension] = type;
    }
}

std::string ContentTypes::extensionOf(std::string_view name) {
    std::size_t slash = name.rfind('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : lower(name.substr(dot));
}

std::vector<std::string> ContentTypes::extensionsOf(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& name : names) {
        std::string extension = extensionOf(name);
        if (!extension.empty()) out.push_back(std::move(extension));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::string_view ContentTypes::forName(std::string_view name) const {
    auto it = table_.find(extensionOf(name));
    return it == table_.end() ? std::string_view("application/octet-stream") : std::string_view(it->second);
}

}  // namespace launcher
