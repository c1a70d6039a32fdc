#include "content_types.h"

#include <gtest/gtest.h>

namespace {

using launcher::ContentTypes;

TEST(ContentTypes, FixedTableByExtension) {
    const ContentTypes types;
    const struct {
        std::string_view name;
        std::string_view type;
    } cases[] = {
        {"index.html", "text/html; charset=utf-8"},
        {"app.js", "text/javascript; charset=utf-8"},
        {"sw.js", "text/javascript; charset=utf-8"},
        {"styles.css", "text/css; charset=utf-8"},
        {"assets/icon.svg", "image/svg+xml"},
        {"ICON.SVG", "image/svg+xml"},
        {"manifest.json", "application/json"},
        {"notes", "application/octet-stream"},
        {"archive.tar.xz", "application/octet-stream"},
        {"dir.js/file", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(types.forName(c.name), c.type);
    }
}

TEST(ContentTypes, SystemRegistrationsWinWithTwoExceptions) {
    const ContentTypes types(std::map<std::string, std::string>{
        {".js", "text/plain"},                  // ignored: scripts must keep a script type
        {".css", "text/css"},                   // a text type gets a charset
        {".svg", "image/svg+xml"},
        {".json", "application/manifest+json"},
        {".html", "Text/HTML; Charset=windows-1252"},  // has a charset: kept as registered
        {".txt", "text/plain"},
        {".bad", "nonsense"},                   // not a media type: ignored
    });
    EXPECT_EQ(types.forName("sw.js"), "text/javascript; charset=utf-8");
    EXPECT_EQ(types.forName("styles.css"), "text/css; charset=utf-8");
    EXPECT_EQ(types.forName("icon.svg"), "image/svg+xml");
    EXPECT_EQ(types.forName("manifest.json"), "application/manifest+json");
    EXPECT_EQ(types.forName("index.html"), "Text/HTML; Charset=windows-1252");
    EXPECT_EQ(types.forName("read.txt"), "text/plain; charset=utf-8");
    EXPECT_EQ(types.forName("x.bad"), "application/octet-stream");

    const ContentTypes script(std::map<std::string, std::string>{{".js", "application/x-javascript"}});
    EXPECT_EQ(script.forName("app.js"), "application/x-javascript");
    const ContentTypes plain_with_charset(std::map<std::string, std::string>{{".js", "text/plain; charset=utf-8"}});
    EXPECT_EQ(plain_with_charset.forName("app.js"), "text/javascript; charset=utf-8");
}

TEST(ContentTypes, DistinctExtensionsToAskTheSystemFor) {
    EXPECT_EQ(ContentTypes::extensionsOf({"index.html", "app.js", "sw.js", "assets/A.SVG", "assets/b.svg", "README"}),
              (std::vector<std::string>{".html", ".js", ".svg"}));
}

}  // namespace
