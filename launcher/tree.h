// An immutable tree of directories and files held in memory. The bytes are not owned: they live
// in the executable's read-only data (or, in tests, in literals). Lookups are exact and
// case-sensitive; entries carry no modification times.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "embedded.h"

namespace launcher {

class Tree {
public:
    struct Child {
        std::string name;
        bool is_directory = false;
    };
    struct Node {
        bool is_directory = false;
        std::string_view bytes;       // a file's contents
        std::vector<Child> children;  // a directory's entries, sorted by name
    };
    struct Entry {
        std::string_view path;  // "a/b.txt": no leading or trailing slash
        std::string_view bytes;
        bool is_directory = false;
    };

    Tree();  // only the empty root
    // Directories that are parents of an entry exist without being listed.
    explicit Tree(std::span<const Entry> entries);
    static Tree fromEmbedded(std::span<const embedded::Entry> entries);

    // `path` relative to the root, segments separated by single slashes; "" is the root.
    const Node* find(std::string_view path) const;

    // The tree below the directory `path`, as a tree of its own: its root is that directory.
    // Empty when `path` is not a directory.
    Tree subtree(std::string_view path) const;

    // Every file's path, sorted.
    std::vector<std::string> filePaths() const;

private:
    void add(std::string_view path, std::string_view bytes, bool is_directory);

    std::map<std::string, Node, std::less<>> nodes_;
};

}  // namespace launcher
