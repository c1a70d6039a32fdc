#include "fileserver.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using launcher::Answer;
using launcher::FileServer;
using launcher::Request;
using launcher::Tree;

const std::string kIndex = "<!doctype html><title>home</title>";
const std::string kApp = "console.log('app');\n";
const std::string kIcon = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";

const Tree::Entry kEntries[] = {
    {"index.html", kIndex, false},
    {"app.js", kApp, false},
    {"styles.css", "body{}", false},
    {"manifest.json", "{}", false},
    {"data.bin", "\x01\x02", false},
    {"empty.js", "", false},
    {"assets/icon.svg", kIcon, false},
    {"assets/rice.svg", "<svg/>", false},
    {"assets/more/deep.svg", "<svg/>", false},
    {"nested/index.html", "nested home", false},
    {"odd/a b&<c>.svg", "x", false},
    {"odd/sub/x.svg", "x", false},
};

class FileServerTest : public ::testing::Test {
protected:
    Answer get(std::string_view target, std::optional<std::string_view> range = std::nullopt,
               std::string_view method = "GET", bool if_range = false) const {
        return server_.answer(Request{method, target, range, if_range});
    }

    const Tree tree_{kEntries};
    const FileServer server_{tree_};
};

// One expected answer: status, headers that must be there with these values, and the body.
struct Row {
    std::string_view method;
    std::string_view target;
    std::optional<std::string_view> range;
    unsigned status;
    std::map<std::string, std::string> headers;
    std::optional<std::string> body;
};

void expectAnswer(const Answer& answer, const Row& row) {
    EXPECT_EQ(answer.status, row.status);
    for (const auto& [name, value] : row.headers) {
        const std::string* actual = answer.header(name);
        ASSERT_NE(actual, nullptr) << name;
        EXPECT_EQ(*actual, value) << name;
    }
    if (row.body) {
        EXPECT_EQ(answer.body(), *row.body);
    }
    // Every answer states its length; none carries a validator, since the tree has no times.
    ASSERT_NE(answer.header("Content-Length"), nullptr);
    if (row.method == "GET") {
        EXPECT_EQ(*answer.header("Content-Length"), std::to_string(answer.body().size()));
    }
    for (std::string_view absent : {"Last-Modified", "ETag"}) EXPECT_EQ(answer.header(absent), nullptr) << absent;
    int count = 0;
    for (const auto& h : answer.headers) count += h.name == "Content-Length";
    EXPECT_EQ(count, 1);
}

const std::map<std::string, std::string> kNotFound = {
    {"Content-Type", "text/plain; charset=utf-8"},
    {"X-Content-Type-Options", "nosniff"},
    {"Content-Length", "19"},
};

std::map<std::string, std::string> file(std::string type, std::size_t length) {
    return {{"Content-Type", std::move(type)}, {"Accept-Ranges", "bytes"}, {"Content-Length", std::to_string(length)}};
}

std::map<std::string, std::string> to(std::string location) {
    return {{"Location", std::move(location)}, {"Content-Length", "0"}};
}

TEST_F(FileServerTest, AnswersByName) {
    const std::string html = "text/html; charset=utf-8";
    const std::string js = "text/javascript; charset=utf-8";
    const Row rows[] = {
        {"GET", "/", {}, 200, file(html, kIndex.size()), kIndex},
        {"GET", "/app.js", {}, 200, file(js, kApp.size()), kApp},
        {"GET", "/styles.css", {}, 200, file("text/css; charset=utf-8", 6), "body{}"},
        {"GET", "/manifest.json", {}, 200, file("application/json", 2), "{}"},
        {"GET", "/assets/icon.svg", {}, 200, file("image/svg+xml", kIcon.size()), kIcon},
        {"GET", "/data.bin", {}, 200, file("application/octet-stream", 2), "\x01\x02"},
        {"GET", "/empty.js", {}, 200, file(js, 0), ""},
        {"GET", "/app.js?v=3", {}, 200, file(js, kApp.size()), kApp},
        // The index page is only ever served under its directory's name.
        {"GET", "/index.html", {}, 301, to("./"), ""},
        {"GET", "/index.html?lang=en&x=1", {}, 301, to("./?lang=en&x=1"), ""},
        {"GET", "/nested/index.html", {}, 301, to("./"), ""},
        {"GET", "/assets/index.html", {}, 301, to("./"), ""},
        {"GET", "/nested/", {}, 200, file(html, 11), "nested home"},
        // Directories end in a slash, files do not.
        {"GET", "/assets", {}, 301, to("assets/"), ""},
        {"GET", "/assets?q=1", {}, 301, to("assets/?q=1"), ""},
        {"GET", "/assets/more", {}, 301, to("more/"), ""},
        {"GET", "/app.js/", {}, 301, to("../app.js"), ""},
        {"GET", "/assets/icon.svg/?v=2", {}, 301, to("../icon.svg?v=2"), ""},
        // Redirects name the cleaned path's last segment, never a dot segment of the request.
        {"GET", "/app.js//./", {}, 301, to("../app.js"), ""},
        {"GET", "/assets/more/.", {}, 301, to("more/"), ""},
        {"GET", "/assets/more/x/..", {}, 301, to("more/"), ""},
        {"GET", "/.", {}, 301, to("./"), ""},
        // Names nothing.
        {"GET", "/nope", {}, 404, kNotFound, "404 page not found\n"},
        {"GET", "/web/app.js", {}, 404, kNotFound, "404 page not found\n"},
        {"GET", "/App.js", {}, 404, kNotFound, "404 page not found\n"},
        {"GET", "/assets/ICON.svg", {}, 404, kNotFound, "404 page not found\n"},
        {"GET", "/nested/nope/", {}, 404, kNotFound, "404 page not found\n"},
        // HEAD: the headers of GET, no body.
        {"HEAD", "/app.js", {}, 200, file(js, kApp.size()), ""},
        {"HEAD", "/", {}, 200, file(html, kIndex.size()), ""},
        {"HEAD", "/nope", {}, 404, kNotFound, ""},
        {"HEAD", "/index.html", {}, 301, to("./"), ""},
        // Other methods are not allowed on a read-only tree.
        {"POST", "/app.js", {}, 405, {{"Allow", "GET, HEAD"}}, "405 method not allowed\n"},
        {"PUT", "/x", {}, 405, {{"Allow", "GET, HEAD"}}, "405 method not allowed\n"},
        {"OPTIONS", "/", {}, 405, {{"Allow", "GET, HEAD"}}, "405 method not allowed\n"},
        {"BREW", "/", {}, 405, {{"Allow", "GET, HEAD"}}, "405 method not allowed\n"},
        {"get", "/", {}, 405, {{"Allow", "GET, HEAD"}}, "405 method not allowed\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.method) + " " + std::string(row.target));
        expectAnswer(get(row.target, row.range, row.method), row);
    }
}

TEST_F(FileServerTest, ListsDirectoriesWithoutIndex) {
    const Answer assets = get("/assets/");
    EXPECT_EQ(assets.status, 200);
    EXPECT_EQ(*assets.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(assets.header("Accept-Ranges"), nullptr);
    EXPECT_EQ(assets.body(),
              "<!doctype html>\n"
              "<meta name=\"viewport\" content=\"width=device-width\">\n"
              "<pre>\n"
              "<a href=\"icon.svg\">icon.svg</a>\n"
              "<a href=\"more/\">more/</a>\n"
              "<a href=\"rice.svg\">rice.svg</a>\n"
              "</pre>\n");

    // Link targets are URL-escaped, texts HTML-escaped.
    EXPECT_EQ(get("/odd/").body(),
              "<!doctype html>\n"
              "<meta name=\"viewport\" content=\"width=device-width\">\n"
              "<pre>\n"
              "<a href=\"a%20b%26%3Cc%3E.svg\">a b&amp;&lt;c&gt;.svg</a>\n"
              "<a href=\"sub/\">sub/</a>\n"
              "</pre>\n");

    const Answer head = get("/assets/", std::nullopt, "HEAD");
    EXPECT_EQ(head.body(), "");
    EXPECT_EQ(*head.header("Content-Length"), std::to_string(assets.body().size()));
}

TEST_F(FileServerTest, CleansPathsAndNeverLeavesTheTree) {
    // Row holds string_views: the long target must outlive the table.
    const std::string long_target = "/" + std::string(20000, 'a');
    const Row rows[] = {
        {"GET", "//app.js", {}, 200, {}, kApp},
        {"GET", "/./app.js", {}, 200, {}, kApp},
        {"GET", "/assets/../app.js", {}, 200, {}, kApp},
        {"GET", "/../../../app.js", {}, 200, {}, kApp},
        {"GET", "/%61pp.js", {}, 200, {}, kApp},
        {"GET", "/assets%2Ficon.svg", {}, 200, {}, kIcon},
        {"GET", "/%2e%2e/%2E%2E/app.js", {}, 200, {}, kApp},
        {"GET", "/odd/a%20b%26%3Cc%3E.svg", {}, 200, {}, "x"},
        {"GET", "http://127.0.0.1:19743/app.js", {}, 200, {}, kApp},
        {"GET", "/..%2f..%2fetc/passwd", {}, 404, kNotFound, {}},
        {"GET", "/assets\\..\\app.js", {}, 404, kNotFound, {}},
        {"GET", "/%5c..%5capp.js", {}, 404, kNotFound, {}},
        {"GET", long_target, {}, 404, kNotFound, {}},
        // Malformed: refused before any lookup.
        {"GET", "/app.js%00", {}, 400, {{"Content-Type", "text/plain; charset=utf-8"}}, "400 bad request\n"},
        {"GET", "/%00/../app.js", {}, 400, {}, "400 bad request\n"},
        {"GET", "/%zz", {}, 400, {}, "400 bad request\n"},
        {"GET", "/%4", {}, 400, {}, "400 bad request\n"},
        {"GET", "app.js", {}, 400, {}, "400 bad request\n"},
        {"GET", "*", {}, 400, {}, "400 bad request\n"},
        {"GET", "", {}, 400, {}, "400 bad request\n"},
        // What a request line cannot carry is refused too, also where a redirect would copy it
        // into its Location header (found by fuzzing).
        {"GET", "/assets?q\r\nSet-Cookie: a=b", {}, 400, {}, "400 bad request\n"},
        {"GET", "/index.html?x\x0b", {}, 400, {}, "400 bad request\n"},
        {"GET", "/app.js?\x7f", {}, 400, {}, "400 bad request\n"},
        {"GET", "/app.js?a b", {}, 400, {}, "400 bad request\n"},
        {"GET", "/a\tpp.js", {}, 400, {}, "400 bad request\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.target.substr(0, 60)));
        expectAnswer(get(row.target), row);
    }
    // Thousands of ".." segments cost a linear pass, and still land inside the tree.
    std::string climb;
    for (int i = 0; i < 5000; ++i) climb += "/..";
    expectAnswer(get(climb + "/app.js"), {"GET", "", {}, 200, {}, kApp});
}

TEST_F(FileServerTest, ServesByteRanges) {
    const std::string size = std::to_string(kApp.size());
    const std::string js = "text/javascript; charset=utf-8";
    const Row rows[] = {
        {"GET", "/app.js", "bytes=0-6", 206,
         {{"Content-Range", "bytes 0-6/" + size}, {"Content-Length", "7"}, {"Content-Type", js}, {"Accept-Ranges", "bytes"}},
         "console"},
        {"GET", "/app.js", "bytes=-2", 206, {{"Content-Range", "bytes 18-19/" + size}}, ";\n"},
        {"GET", "/app.js", "bytes=12-", 206, {{"Content-Range", "bytes 12-19/" + size}}, "'app');\n"},
        {"GET", "/app.js", "bytes=12-10000", 206, {{"Content-Range", "bytes 12-19/" + size}}, "'app');\n"},
        {"HEAD", "/app.js", "bytes=0-6", 206, {{"Content-Range", "bytes 0-6/" + size}, {"Content-Length", "7"}}, ""},
        // Nothing overlaps.
        {"GET", "/app.js", "bytes=20-", 416,
         {{"Content-Range", "bytes */" + size}, {"Content-Type", "text/plain; charset=utf-8"}, {"Accept-Ranges", "bytes"}},
         "416 range not satisfiable\n"},
        {"GET", "/app.js", "bytes=100-200, 300-", 416, {{"Content-Range", "bytes */" + size}}, {}},
        // Several ranges: the whole file.
        {"GET", "/app.js", "bytes=0-1, 4-5", 200, file(js, kApp.size()), kApp},
        // Malformed or of another unit: ignored.
        {"GET", "/app.js", "bytes=5-1", 200, file(js, kApp.size()), kApp},
        {"GET", "/app.js", "lines=1-2", 200, file(js, kApp.size()), kApp},
        // A file of no bytes and a listing have no ranges to give.
        {"GET", "/empty.js", "bytes=0-", 200, file(js, 0), ""},
        {"GET", "/assets/", "bytes=0-3", 200, {}, {}},
        // Index pages and redirects behave as without a Range.
        {"GET", "/", "bytes=0-1", 206, {{"Content-Range", "bytes 0-1/" + std::to_string(kIndex.size())}}, "<!"},
        {"GET", "/nope", "bytes=0-1", 404, kNotFound, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.method) + " " + std::string(*row.range));
        expectAnswer(get(row.target, row.range, row.method), row);
    }
    // If-Range can never match a file without validators: the whole file.
    expectAnswer(get("/app.js", "bytes=0-6", "GET", true), {"GET", "", {}, 200, file(js, kApp.size()), kApp});
}

// Where a target leads, before any method or header: the node found, the tree path that names
// its content type, and a redirect's exact location.
TEST_F(FileServerTest, ResolvesTargetsApartFromServing) {
    using Kind = launcher::Resolved::Kind;
    struct Case {
        std::string_view target;
        Kind kind;
        std::string_view path_or_location;  // File: tree path; Redirect: location; else ""
    };
    const Case cases[] = {
        {"/app.js", Kind::File, "app.js"},
        {"/", Kind::File, "index.html"},
        {"/nested/", Kind::File, "nested/index.html"},
        {"http://host/assets/../app.js?x", Kind::File, "app.js"},
        {"/assets/", Kind::Listing, ""},
        {"/assets", Kind::Redirect, "assets/"},
        {"/assets/.?q=1", Kind::Redirect, "assets/?q=1"},
        {"/app.js/", Kind::Redirect, "../app.js"},
        {"/index.html?v=2", Kind::Redirect, "./?v=2"},
        {"/nope", Kind::NotFound, ""},
        {"/%zz", Kind::BadRequest, ""},
        {"/a b", Kind::BadRequest, ""},
        {"app.js", Kind::BadRequest, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target));
        const launcher::Resolved r = server_.resolve(c.target);
        EXPECT_EQ(r.kind, c.kind);
        if (c.kind == Kind::File) {
            EXPECT_EQ(r.path, c.path_or_location);
            ASSERT_NE(r.node, nullptr);
            EXPECT_EQ(r.node, tree_.find(r.path));
        } else if (c.kind == Kind::Redirect) {
            EXPECT_EQ(r.location, c.path_or_location);
        } else if (c.kind == Kind::Listing) {
            EXPECT_EQ(r.node, tree_.find("assets"));
        }
    }
}

}  // namespace
