#include "tree.h"

#include <algorithm>

namespace launcher {

Tree::Tree() { nodes_[""].is_directory = true; }

Tree::Tree(std::span<const Entry> entries) : Tree() {
    for (const Entry& entry : entries) add(entry.path, entry.bytes, entry.is_directory);
    for (auto& [path, node] : nodes_) {
        std::sort(node.children.begin(), node.children.end(),
                  [](const Child& a, const Child& b) { return a.name < b.name; });
    }
}

Tree Tree::fromEmbedded(std::span<const embedded::Entry> entries) {
    std::vector<Entry> converted;
    converted.reserve(entries.size());
    for (const embedded::Entry& e : entries) {
        std::string_view bytes;
        if (e.data) bytes = {reinterpret_cast<const char*>(e.data), e.size};
        converted.push_back({e.path, bytes, e.is_directory});
    }
    return Tree(converted);
}

void Tree::add(std::string_view path, std::string_view bytes, bool is_directory) {
    if (path.empty()) return;  // the root exists already
    if (nodes_.find(path) != nodes_.end()) return;
    std::size_t slash = path.rfind('/');
    std::string_view parent = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    add(parent, {}, true);
    auto parent_it = nodes_.find(parent);
    if (parent_it == nodes_.end() || !parent_it->second.is_directory) return;  // a file's "child"
    parent_it->second.children.push_back({std::string(name), is_directory});
    Node& node = nodes_[std::string(path)];
    node.is_directory = is_directory;
    node.bytes = bytes;
}

const Tree::Node* Tree::find(std::string_view path) const {
    auto it = nodes_.find(path);
    return it == nodes_.end() ? nullptr : &it->second;
}

Tree Tree::subtree(std::string_view path) const {
    const Node* root = find(path);
    if (!root || !root->is_directory) return Tree();
    std::string prefix(path);
    if (!prefix.empty()) prefix += '/';
    std::vector<Entry> entries;
    for (auto it = nodes_.lower_bound(prefix); it != nodes_.end(); ++it) {
        std::string_view key = it->first;
        if (key.substr(0, prefix.size()) != prefix) break;
        if (key.size() == prefix.size()) continue;
        entries.push_back({key.substr(prefix.size()), it->second.bytes, it->second.is_directory});
    }
    return Tree(entries);
}

std::vector<std::string> Tree::filePaths() const {
    std::vector<std::string> out;
    for (const auto& [path, node] : nodes_) {
        if (!node.is_directory) out.push_back(path);
    }
    return out;
}

}  // namespace launcher
