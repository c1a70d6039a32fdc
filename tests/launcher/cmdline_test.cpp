#include "cmdline.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowsQuoting, QuotesOnlyWhatTheArgumentSplittingNeeds) {
    const struct {
        std::string argument;
        std::string quoted;
    } cases[] = {
        {"--no-first-run", "--no-first-run"},
        {"url.dll,FileProtocolHandler", "url.dll,FileProtocolHandler"},
        {"", "\"\""},
        {"--user-data-dir=C:\\Users\\Shop Owner\\AppData\\Local\\Quorvex\\Shopmora\\BrowserProfile",
         "\"--user-data-dir=C:\\Users\\Shop Owner\\AppData\\Local\\Quorvex\\Shopmora\\BrowserProfile\""},
        // Backslashes are literal unless a quote follows them.
        {"C:\\dir\\", "C:\\dir\\"},
        {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},
        {"tab\there", "\"tab\there\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(cmdline::quoteArgument(c.argument), c.quoted);
    }
}

TEST(WindowsQuoting, BuildsTheWholeCommandLine) {
    EXPECT_EQ(cmdline::commandLine("C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe",
                                   {"--app=http://127.0.0.1:19743/", "--user-data-dir=C:\\Users\\Shop Owner\\P"}),
              "\"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe\" "
              "--app=http://127.0.0.1:19743/ \"--user-data-dir=C:\\Users\\Shop Owner\\P\"");
    EXPECT_EQ(cmdline::commandLine("rundll32", {"url.dll,FileProtocolHandler", "http://127.0.0.1:19743/"}),
              "rundll32 url.dll,FileProtocolHandler http://127.0.0.1:19743/");
}

}  // namespace
