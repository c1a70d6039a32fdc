// Content types by file extension: a fixed table, overridden by what the system registers.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

class ContentTypes {
public:
    // `system` maps "." + lower-case extension to the type the system registers for it. A
    // registered type wins over the fixed table, except that a plain-text type for ".js" is
    // ignored (the page script and the offline worker must arrive with a script type), and a
    // text type without a charset gets "; charset=utf-8".
    explicit ContentTypes(const std::map<std::string, std::string>& system = {});

    // The type for a file name; "application/octet-stream" for an unknown extension.
    std::string_view forName(std::string_view name) const;

    // "." + lower-case extension of a file name, or "" when it has none.
    static std::string extensionOf(std::string_view name);

    // The distinct extensions of these file names, for asking the system once.
    static std::vector<std::string> extensionsOf(const std::vector<std::string>& names);

private:
    std::map<std::string, std::string, std::less<>> table_;
};

}  // namespace launcher
