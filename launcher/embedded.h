// The tree of files compiled into the executable, as the build generates it from the source
// directory web/ (see cmake/ShopmoraEmbed.cmake).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace embedded {

struct Entry {
    std::string_view path;       // "web", "web/app.js", "web/assets", ...: no leading or trailing slash
    const unsigned char* data;   // nullptr for a directory
    std::size_t size;
    bool is_directory;
};

// Every directory (the root "web" included) and every file, sorted by path; no modification times.
std::span<const Entry> tree();

}  // namespace embedded
