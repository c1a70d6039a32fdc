#include "instance.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using launcher::StartRole;
using platform::LockState;

// A start as a script: what each listen gives and what each probe of the lock finds, in order.
// Past the end of a script its last entry repeats.
struct Script {
    std::vector<bool> listens;
    std::vector<LockState> probes;
};

struct Played {
    StartRole role;
    int listens = 0;
    int probes = 0;
    std::chrono::milliseconds paused{0};
};

Played play(const Script& script, std::chrono::milliseconds grace = 500ms, std::chrono::milliseconds interval = 20ms) {
    Played run{};
    launcher::StartSteps steps;
    steps.listen = [&] {
        const std::size_t at = std::min<std::size_t>(run.listens++, script.listens.size() - 1);
        return bool(script.listens[at]);
    };
    steps.probeLock = [&] {
        const std::size_t at = std::min<std::size_t>(run.probes++, script.probes.size() - 1);
        return script.probes[at];
    };
    steps.pause = [&](std::chrono::milliseconds duration) { run.paused += duration; };
    run.role = launcher::settleStart(steps, grace, interval);
    return run;
}

TEST(SettleStart, TheLockDecidesWhoIsAtTheOtherEndOfATakenPort) {
    const struct {
        const char* name;
        Script script;
        StartRole role;
        int listens;
        int probes;
        std::chrono::milliseconds paused;
    } cases[] = {
        {"the port is free: serve, and the lock is not looked at", {{true}, {LockState::Unknown}},
         StartRole::Serve, 1, 0, 0ms},
        {"own copy serving: one more window at once", {{false}, {LockState::Held}}, StartRole::SecondStart, 1, 1, 0ms},
        {"lock cannot be checked: refuse at once, safe rather than open", {{false}, {LockState::Unknown}},
         StartRole::Refuse, 1, 1, 0ms},
        {"another program holds the port: refuse after the grace, trying all along", {{false}, {LockState::Free}},
         StartRole::Refuse, 26, 26, 500ms},
        {"a first start between its listen and its lock: the lock shows up, one more window",
         {{false}, {LockState::Free, LockState::Free, LockState::Held}}, StartRole::SecondStart, 3, 3, 40ms},
        {"a copy closing between its lock and its port: the port comes free, serve",
         {{false, false, true}, {LockState::Free}}, StartRole::Serve, 3, 2, 40ms},
        {"the lock turns unreadable while waiting: refuse", {{false}, {LockState::Free, LockState::Unknown}},
         StartRole::Refuse, 2, 2, 20ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Played run = play(c.script);
        EXPECT_EQ(run.role, c.role);
        EXPECT_EQ(run.listens, c.listens);
        EXPECT_EQ(run.probes, c.probes);
        EXPECT_EQ(run.paused, c.paused);
    }
}

TEST(SettleStart, WithoutGraceAFreeLockIsRefusedOnTheFirstTry) {
    const Played run = play({{false}, {LockState::Free}}, 0ms, 20ms);
    EXPECT_EQ(run.role, StartRole::Refuse);
    EXPECT_EQ(run.listens, 1);
    EXPECT_EQ(run.paused, 0ms);
}

TEST(ServingLockPath, SitsBesideTheBrowserProfileInTheUsersFolder) {
    std::map<std::string, std::string, std::less<>> env;
    launcher::BrowserHost host;
    host.getEnv = [&](std::string_view name) {
        auto it = env.find(name);
        return it == env.end() ? std::string() : it->second;
    };
    const struct {
        launcher::BrowserHost::Flavor flavor;
        std::string local_app_data;
        std::string folder;
        std::string path;
    } cases[] = {
        {launcher::BrowserHost::Flavor::Windows, "C:\\Users\\Shop Owner\\AppData\\Local",
         "C:\\Users\\Shop Owner\\AppData\\Local\\Quorvex\\Shopmora",
         "C:\\Users\\Shop Owner\\AppData\\Local\\Quorvex\\Shopmora\\launcher.lock"},
        {launcher::BrowserHost::Flavor::Windows, "C:/Users/x/AppData/Local/", "C:\\Users\\x\\AppData\\Local\\Quorvex\\Shopmora",
         "C:\\Users\\x\\AppData\\Local\\Quorvex\\Shopmora\\launcher.lock"},
        {launcher::BrowserHost::Flavor::Posix, "/home/shop/.local", "/home/shop/.local/Quorvex/Shopmora",
         "/home/shop/.local/Quorvex/Shopmora/launcher.lock"},
        // Unset, like the profile directory: under the working directory.
        {launcher::BrowserHost::Flavor::Posix, "", "Quorvex/Shopmora", "Quorvex/Shopmora/launcher.lock"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.local_app_data);
        env["LOCALAPPDATA"] = c.local_app_data;
        host.flavor = c.flavor;
        EXPECT_EQ(launcher::servingLockFolder(host), c.folder);
        EXPECT_EQ(launcher::servingLockPath(host), c.path);
        // The same folder as the profile's.
        EXPECT_EQ(launcher::profileDirectory(host).rfind(c.folder, 0), 0u) << launcher::profileDirectory(host);
    }
}

}  // namespace
