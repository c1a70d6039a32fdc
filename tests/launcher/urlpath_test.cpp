/*
 * Runs tables of inputs through the urlpath functions. percentDecode and clean take a request path
 * towards a relative file path, and the escape functions go the other way, from plain names to
 * text for a URL or for HTML.
 */
#include "urlpath.h"

#include <gtest/gtest.h>

namespace {

TEST(PercentDecode, DecodesOnceAndRefusesMalformedEscapes) {
    // A nullopt in out means that the input must be refused. That covers cut-off and
    // non-hexadecimal escapes, and also "%00", which is well formed but would put a NUL byte into
    // the path.
    const struct {
        std::string_view in;
        std::optional<std::string> out;
    } cases[] = {
        {"/app.js", "/app.js"},
        {"/%61pp.js", "/app.js"},
        {"/a%2Fb", "/a/b"},
        {"/%252e", "/%2e"},  // decoded once only
        {"/a+b", "/a+b"},
        {"/%E0%A6%9A", "/\xE0\xA6\x9A"},
        {"/%", std::nullopt},
        {"/%4", std::nullopt},
        {"/%zz", std::nullopt},
        {"/%4g", std::nullopt},
        {"/a%00b", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(urlpath::percentDecode(c.in), c.out);
    }
}

TEST(CleanPath, ResolvesSegmentsAndNeverLeavesTheRoot) {
    // A result has no leading or trailing slash, and the root is the empty string. A ".." at the
    // root is dropped, so climbing too far ends at the root.
    const struct {
        std::string_view in;
        std::string out;
    } cases[] = {
        {"/", ""},
        {"/app.js", "app.js"},
        {"//app.js", "app.js"},
        {"/assets//icon.svg/", "assets/icon.svg"},
        {"/./assets/./icon.svg", "assets/icon.svg"},
        {"/assets/../app.js", "app.js"},
        {"/../../../etc/passwd", "etc/passwd"},
        {"/a/b/../../..", ""},
        {"/..a/b..", "..a/b.."},  // only whole ".." segments climb
        {"/...", "..."},
        {"/a\\..\\..\\b", "a\\..\\..\\b"},  // a backslash is no separator in a URL
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(urlpath::clean(c.in), c.out);
    }
    EXPECT_EQ(urlpath::clean("/" + std::string(50000, '/') + "x"), "x");
}

TEST(Escaping, EscapesForTheContext) {
    EXPECT_EQ(urlpath::escapeSegment("icon.svg"), "icon.svg");
    // The slash and the percent sign are escaped too, so a name stays one segment and decodes back
    // to itself.
    EXPECT_EQ(urlpath::escapeSegment("a b&<c>?#:%\"'/"), "a%20b%26%3Cc%3E%3F%23%3A%25%22%27%2F");
    EXPECT_EQ(urlpath::escapeSegment("\xE0\xA6\x9A"), "%E0%A6%9A");
    EXPECT_EQ(urlpath::escapeHtml("a&b<c>\"d'e"), "a&amp;b&lt;c&gt;&#34;d&#39;e");
    EXPECT_EQ(urlpath::lastSegment("/assets/"), "assets");
    EXPECT_EQ(urlpath::lastSegment("/a/app.js//"), "app.js");
    EXPECT_EQ(urlpath::lastSegment("/"), "");
}

}  // namespace
