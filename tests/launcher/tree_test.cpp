/*
 * Checks launcher::Tree, which turns a flat list of paths into directories and files, and the
 * trees that the build embeds. The first tests build small trees by hand to fix the rules for
 * implied directories, order, lookup and subtrees. The EmbeddedTree tests then compare embedded
 * bytes with the fixture files on disk, and use versionIn to pull the stamped version out of two
 * releases and compare them.
 */
#include "tree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

// The fixture directory tests/launcher/fixtures/embed, embedded by the build like web/.
namespace fixture {
std::span<const embedded::Entry> tree();
}
// tests/launcher/fixtures/stamp with its worker.js stamped, and the same tree with page.txt
// replaced by fixtures/stamp-next/page.txt: two releases.
namespace stamped {
std::span<const embedded::Entry> tree();
}
namespace stamped_next {
std::span<const embedded::Entry> tree();
}

namespace {

using launcher::Tree;

// Binary mode keeps the bytes unaltered. A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Tree, ImpliesParentDirectoriesAndSortsChildren) {
    // The last member tells a directory from a file: "empty" and "hollow" both have no bytes, yet
    // only "hollow" becomes a directory. "a" and "a/m" have no entry and must come from the paths
    // below them.
    const Tree::Entry entries[] = {
        {"b.txt", "B", false},
        {"a/z.txt", "Z", false},
        {"a/m/deep.txt", "D", false},
        {"empty", "", false},
        {"hollow", "", true},
    };
    const Tree tree(entries);

    const Tree::Node* root = tree.find("");
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(root->is_directory);
    std::vector<std::string> names;
    for (const auto& child : root->children) names.push_back(child.name + (child.is_directory ? "/" : ""));
    // The order is by name alone: "hollow/" comes after two files, so directories are not grouped
    // first.
    EXPECT_EQ(names, (std::vector<std::string>{"a/", "b.txt", "empty", "hollow/"}));

    ASSERT_NE(tree.find("a/m"), nullptr);
    EXPECT_TRUE(tree.find("a/m")->is_directory);
    EXPECT_EQ(tree.find("a/m/deep.txt")->bytes, "D");
    ASSERT_NE(tree.find("empty"), nullptr);
    EXPECT_FALSE(tree.find("empty")->is_directory);
    EXPECT_TRUE(tree.find("hollow")->children.empty());
}

TEST(Tree, LooksUpExactNamesOnly) {
    const Tree::Entry entries[] = {{"Dir/File.txt", "x", false}};
    const Tree tree(entries);
    // find does not tidy its argument. Other case, a trailing or leading slash and a doubled slash
    // each miss, so a caller has to pass a path already in its clean form.
    for (std::string_view miss : {"dir/File.txt", "Dir/file.txt", "Dir/File.txt/", "/Dir/File.txt", "Dir//File.txt"}) {
        SCOPED_TRACE(miss);
        EXPECT_EQ(tree.find(miss), nullptr);
    }
    EXPECT_NE(tree.find("Dir/File.txt"), nullptr);
}

TEST(Tree, SubtreeIsRootedAtTheDirectory) {
    const Tree::Entry entries[] = {
        {"web/index.html", "I", false},
        {"web/assets/icon.svg", "S", false},
        {"webby.txt", "no", false},
        {"other/x", "no", false},
    };
    const Tree web = Tree(entries).subtree("web");
    // "webby.txt" begins with the same letters as "web" but is not below it, so the match must be
    // on whole segments.
    EXPECT_EQ(web.filePaths(), (std::vector<std::string>{"assets/icon.svg", "index.html"}));
    EXPECT_EQ(web.find("index.html")->bytes, "I");
    EXPECT_EQ(web.find("web"), nullptr);
    // Asking for the subtree of a file gives an empty tree rather than an error.
    EXPECT_TRUE(Tree(entries).subtree("webby.txt").filePaths().empty());
}

TEST(EmbeddedTree, HoldsEveryFileByteForByte) {
    const Tree tree = Tree::fromEmbedded(fixture::tree()).subtree("fixture");
    const std::vector<std::string> expected = {
        "Name.txt", "bytes.bin", "empty.txt", "emptydir/.keep", "nested/deeper/note with spaces.txt",
    };
    // This must be an ASSERT, because the loop below dereferences what find returns for each
    // expected path.
    ASSERT_EQ(tree.filePaths(), expected);
    for (const std::string& path : expected) {
        SCOPED_TRACE(path);
        EXPECT_EQ(tree.find(path)->bytes, readFile(std::string(FIXTURE_DIR) + "/" + path));
    }
    // These sizes do not depend on readFile, so they hold the embedded bytes to a known length
    // apart from the comparison with the disk.
    EXPECT_EQ(tree.find("empty.txt")->bytes.size(), 0u);
    EXPECT_EQ(tree.find("bytes.bin")->bytes.size(), 768u);
    EXPECT_TRUE(tree.find("nested/deeper")->is_directory);
    EXPECT_EQ(tree.find("name.txt"), nullptr);
}

// The stamped file as embedded: its source with the placeholder replaced by a 64-digit lowercase
// hexadecimal version, which is returned; empty when the file does not have that shape.
std::string versionIn(const Tree& tree, const std::string& source) {
    const std::string placeholder = "@TREE_SHA256@";
    const std::size_t at = source.find(placeholder);
    if (at == std::string::npos) return {};
    const std::string bytes(tree.find("worker.js")->bytes);
    // The placeholder has 13 characters and the version 64, so the stamped file must be exactly 51
    // bytes longer than its source. Checking that first keeps the offsets in range; then the text
    // before and after the stamp must match the source.
    if (bytes.size() != source.size() - placeholder.size() + 64 || bytes.compare(0, at, source, 0, at) != 0 ||
        bytes.compare(at + 64, std::string::npos, source, at + placeholder.size()) != 0) {
        return {};
    }
    const std::string version = bytes.substr(at, 64);
    return std::regex_match(version, std::regex("[0-9a-f]{64}")) ? version : std::string();
}

TEST(EmbeddedTree, StampsTheTreesVersionIntoOneFileAndLeavesTheOthersAsTheyAre) {
    const Tree first = Tree::fromEmbedded(stamped::tree()).subtree("fixture");
    const Tree next = Tree::fromEmbedded(stamped_next::tree()).subtree("fixture");
    const std::string worker = readFile(std::string(STAMP_FIXTURE_DIR) + "/worker.js");
    // Without the placeholder in the source, versionIn would return an empty string for both trees
    // and say nothing about the stamping.
    ASSERT_NE(worker.find("@TREE_SHA256@"), std::string::npos);

    const std::string first_version = versionIn(first, worker);
    const std::string next_version = versionIn(next, worker);
    EXPECT_FALSE(first_version.empty()) << first.find("worker.js")->bytes;
    EXPECT_FALSE(next_version.empty()) << next.find("worker.js")->bytes;
    // One changed file elsewhere in the tree is enough to change the stamped file.
    EXPECT_NE(first_version, next_version);

    ASSERT_EQ(first.filePaths(), (std::vector<std::string>{"page.txt", "sub/pic.svg", "worker.js"}));
    ASSERT_EQ(next.filePaths(), first.filePaths());
    EXPECT_EQ(first.find("page.txt")->bytes, readFile(std::string(STAMP_FIXTURE_DIR) + "/page.txt"));
    EXPECT_EQ(next.find("page.txt")->bytes, readFile(std::string(STAMP_NEXT_DIR) + "/page.txt"));
    EXPECT_NE(first.find("page.txt")->bytes, next.find("page.txt")->bytes);
    for (const Tree* tree : {&first, &next}) {
        // A file that is the same in both releases must also be embedded the same, whatever
        // version each tree carries.
        EXPECT_EQ(tree->find("sub/pic.svg")->bytes, readFile(std::string(STAMP_FIXTURE_DIR) + "/sub/pic.svg"));
    }
}

}  // namespace
