#include "paths.h"

#include <gtest/gtest.h>

namespace {

struct JoinCase {
    std::vector<std::string_view> components;
    std::string windows;
    std::string posix;
};

TEST(PathJoin, FollowsEachPlatformsRules) {
    const JoinCase cases[] = {
        {{"C:\\Program Files (x86)", "Microsoft", "Edge", "Application", "msedge.exe"},
         "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe",
         "C:\\Program Files (x86)/Microsoft/Edge/Application/msedge.exe"},
        // Empty components are skipped, so an unset variable makes a relative path.
        {{"", "Microsoft", "Edge"}, "Microsoft\\Edge", "Microsoft/Edge"},
        {{"", "", ""}, "", ""},
        // Forward slashes, repeated separators, "." and "..".
        {{"C:/Users//Shop Owner/", "./AppData", "x/../Local"}, "C:\\Users\\Shop Owner\\AppData\\Local",
         "C:/Users/Shop Owner/AppData/Local"},
        {{"/tmp//base/", "a", "./b"}, "\\tmp\\base\\a\\b", "/tmp/base/a/b"},
        // ".." never climbs above the root or the drive, and stays at the front of a relative path.
        {{"C:\\", "..", "..", "x"}, "C:\\x", "../x"},
        {{"/", "..", "x"}, "\\x", "/x"},
        {{"..", "a", "..", "..", "b"}, "..\\..\\b", "../../b"},
        {{"a", ".."}, ".", "."},
        // A UNC share is kept whole.
        {{"\\\\server\\share\\", "..", "Quorvex"}, "\\\\server\\share\\Quorvex", "Quorvex"},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.windows);
        EXPECT_EQ(paths::joinWindows(c.components), c.windows);
        EXPECT_EQ(paths::joinPosix(c.components), c.posix);
    }
}

}  // namespace
