#include "browser.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using launcher::BrowserCommand;
using launcher::BrowserHost;

// A pretend machine: its environment, the paths that exist, the programs on PATH, and a record of
// the directories created.
struct FakeMachine {
    using Env = std::map<std::string, std::string, std::less<>>;
    explicit FakeMachine(Env environment = {}, std::set<std::string> paths = {})
        : env(std::move(environment)), existing(std::move(paths)) {}

    Env env;
    std::set<std::string> existing;
    std::map<std::string, std::string, std::less<>> on_path;
    std::vector<std::string> created;
    std::vector<std::string> asked;

    BrowserHost host(BrowserHost::Flavor flavor) {
        BrowserHost h;
        h.flavor = flavor;
        h.getEnv = [this](std::string_view name) {
            auto it = env.find(name);
            return it == env.end() ? std::string() : it->second;
        };
        h.exists = [this](const std::string& path) {
            asked.push_back(path);
            return existing.count(path) > 0;
        };
        h.findProgram = [this](std::string_view name) -> std::optional<std::string> {
            auto it = on_path.find(name);
            if (it == on_path.end()) return std::nullopt;
            return it->second;
        };
        h.createDirectories = [this](const std::string& path) {
            // Creation happens before any candidate is tested.
            EXPECT_TRUE(asked.empty());
            created.push_back(path);
        };
        return h;
    }
};

const std::string kX86Edge = "C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe";
const std::string kEdge = "C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe";
const std::string kUserEdge = "C:\\Users\\Shop Owner\\AppData\\Local\\Microsoft\\Edge\\Application\\msedge.exe";
const std::string kChrome = "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe";
const std::string kUserChrome = "C:\\Users\\Shop Owner\\AppData\\Local\\Google\\Chrome\\Application\\chrome.exe";
const std::string kProfile = "C:\\Users\\Shop Owner\\AppData\\Local\\Quorvex\\Shopmora\\BrowserProfile";

std::map<std::string, std::string, std::less<>> windowsEnv() {
    return {{"ProgramFiles(x86)", "C:\\Program Files (x86)"},
            {"ProgramFiles", "C:\\Program Files"},
            {"LOCALAPPDATA", "C:\\Users\\Shop Owner\\AppData\\Local"}};
}

std::vector<std::string> appArgs(const std::string& profile) {
    return {"--app=http://127.0.0.1:19743/", "--window-size=1180,760", "--window-position=120,70",
            "--user-data-dir=" + profile, "--no-first-run", "--disable-features=Translate"};
}

TEST(BrowserCandidates, FiveInOrder) {
    FakeMachine machine(windowsEnv());
    EXPECT_EQ(launcher::browserCandidates(machine.host(BrowserHost::Flavor::Windows)),
              (std::vector<std::string>{kX86Edge, kEdge, kUserEdge, kChrome, kUserChrome}));

    // Without ProgramFiles(x86), as on a 32-bit system, candidates 1 and 2 are the same path.
    machine.env.erase("ProgramFiles(x86)");
    EXPECT_EQ(launcher::browserCandidates(machine.host(BrowserHost::Flavor::Windows)),
              (std::vector<std::string>{kEdge, kEdge, kUserEdge, kChrome, kUserChrome}));
    machine.env["ProgramFiles(x86)"] = "";
    EXPECT_EQ(launcher::browserCandidates(machine.host(BrowserHost::Flavor::Windows))[0], kEdge);

    // Unset variables make relative paths, tested against the working directory.
    FakeMachine bare;
    EXPECT_EQ(launcher::browserCandidates(bare.host(BrowserHost::Flavor::Windows)),
              (std::vector<std::string>{"Microsoft\\Edge\\Application\\msedge.exe",
                                        "Microsoft\\Edge\\Application\\msedge.exe",
                                        "Microsoft\\Edge\\Application\\msedge.exe",
                                        "Google\\Chrome\\Application\\chrome.exe",
                                        "Google\\Chrome\\Application\\chrome.exe"}));
    EXPECT_EQ(launcher::profileDirectory(bare.host(BrowserHost::Flavor::Windows)), "Quorvex\\Shopmora\\BrowserProfile");
}

TEST(BrowserCmd, FirstExistingCandidateWins) {
    const struct {
        const char* what;
        std::set<std::string> existing;
        std::string winner;  // "" for the fallback
        bool root = false;   // the root flag of a Linux host, wrongly set: it must change nothing here
    } cases[] = {
        {"Edge under both program folders", {kX86Edge, kEdge, kChrome}, kX86Edge},
        {"Edge for all users, 64-bit folder", {kEdge, kUserChrome}, kEdge},
        {"Edge for the user beats Chrome for all users", {kUserEdge, kChrome}, kUserEdge},
        {"Chrome for all users", {kChrome, kUserChrome}, kChrome},
        {"Chrome for the user only", {kUserChrome}, kUserChrome},
        {"Chrome under ProgramFiles(x86) is not a candidate",
         {"C:\\Program Files (x86)\\Google\\Chrome\\Application\\chrome.exe"}, ""},
        {"nothing installed", {}, ""},
        {"the Windows command has no sandbox switch, whoever runs it", {kEdge}, kEdge, true},
        {"nor has the Windows fallback", {}, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMachine machine(windowsEnv(), c.existing);
        BrowserHost host = machine.host(BrowserHost::Flavor::Windows);
        host.linux_root = c.root;
        const BrowserCommand command = launcher::browserCmd(host);
        if (c.winner.empty()) {
            EXPECT_EQ(command.command.program, "rundll32");
            EXPECT_EQ(command.command.args,
                      (std::vector<std::string>{"url.dll,FileProtocolHandler", "http://127.0.0.1:19743/"}));
            EXPECT_FALSE(command.waitable);
        } else {
            EXPECT_EQ(command.command.program, c.winner);
            EXPECT_EQ(command.command.args, appArgs(kProfile));
            EXPECT_TRUE(command.waitable);
        }
        // The profile directory is made on every call, also for the fallback.
        EXPECT_EQ(machine.created, (std::vector<std::string>{kProfile}));
        // The search stops at the winner.
        if (!c.winner.empty()) {
            EXPECT_EQ(machine.asked.back(), c.winner);
        }
    }
}

TEST(BrowserCmd, UnsetLocalAppDataGivesARelativeProfile) {
    FakeMachine machine({{"ProgramFiles", "C:\\Program Files"}}, {kEdge});
    const BrowserCommand command = launcher::browserCmd(machine.host(BrowserHost::Flavor::Windows));
    EXPECT_EQ(command.command.program, kEdge);
    EXPECT_EQ(command.command.args[3], "--user-data-dir=Quorvex\\Shopmora\\BrowserProfile");
    EXPECT_EQ(machine.created, (std::vector<std::string>{"Quorvex\\Shopmora\\BrowserProfile"}));
}

TEST(BrowserCmd, PosixJoinsWithSlashesAndLooksOnPathLast) {
    FakeMachine machine(
        {{"ProgramFiles(x86)", "/opt/pf86"}, {"ProgramFiles", "/opt/pf/"}, {"LOCALAPPDATA", "/home/shop/.local"}});
    machine.on_path = {{"chromium", "/usr/bin/chromium"}, {"google-chrome", "/usr/bin/google-chrome"}};
    BrowserCommand command = launcher::browserCmd(machine.host(BrowserHost::Flavor::Posix));
    EXPECT_EQ(machine.asked, (std::vector<std::string>{
                                 "/opt/pf86/Microsoft/Edge/Application/msedge.exe",
                                 "/opt/pf/Microsoft/Edge/Application/msedge.exe",
                                 "/home/shop/.local/Microsoft/Edge/Application/msedge.exe",
                                 "/opt/pf/Google/Chrome/Application/chrome.exe",
                                 "/home/shop/.local/Google/Chrome/Application/chrome.exe",
                             }));
    // Chrome is preferred to Chromium on PATH.
    EXPECT_EQ(command.command.program, "/usr/bin/google-chrome");
    EXPECT_EQ(command.command.args, appArgs("/home/shop/.local/Quorvex/Shopmora/BrowserProfile"));
    EXPECT_TRUE(command.waitable);

    // A planted candidate beats PATH.
    machine.existing = {"/opt/pf86/Microsoft/Edge/Application/msedge.exe"};
    machine.asked.clear();
    EXPECT_EQ(launcher::browserCmd(machine.host(BrowserHost::Flavor::Posix)).command.program,
              "/opt/pf86/Microsoft/Edge/Application/msedge.exe");

    // Nothing at all: the desktop's URL opener, not waited for.
    machine.existing.clear();
    machine.on_path.clear();
    machine.asked.clear();
    command = launcher::browserCmd(machine.host(BrowserHost::Flavor::Posix));
    EXPECT_EQ(command.command, (platform::Command{"xdg-open", {"http://127.0.0.1:19743/"}}));
    EXPECT_FALSE(command.waitable);
}

// Chromium refuses to run as root on Linux unless its sandbox is off; as any other user the
// command is the ordinary one.
TEST(BrowserCmd, AsRootOnLinuxABrowserStartsWithoutItsSandbox) {
    const std::string planted_edge = "/opt/pf86/Microsoft/Edge/Application/msedge.exe";
    std::vector<std::string> as_root = appArgs("/root/.local/share/Quorvex/Shopmora/BrowserProfile");
    as_root.push_back("--no-sandbox");
    const std::vector<std::string> as_user = appArgs("/root/.local/share/Quorvex/Shopmora/BrowserProfile");
    const struct {
        const char* what;
        bool root;
        std::set<std::string> existing;
        std::map<std::string, std::string, std::less<>> on_path;
        platform::Command expected;
        bool waitable;
    } cases[] = {
        {"root, a planted candidate", true, {planted_edge}, {}, {planted_edge, as_root}, true},
        {"root, Chromium on PATH", true, {}, {{"chromium", "/usr/bin/chromium"}}, {"/usr/bin/chromium", as_root}, true},
        {"another user, Chromium on PATH", false, {}, {{"chromium", "/usr/bin/chromium"}}, {"/usr/bin/chromium", as_user}, true},
        {"another user, a planted candidate", false, {planted_edge}, {}, {planted_edge, as_user}, true},
        {"root, no browser: the URL opener's arguments stay as they are", true, {}, {},
         {"xdg-open", {"http://127.0.0.1:19743/"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeMachine machine({{"ProgramFiles(x86)", "/opt/pf86"}, {"LOCALAPPDATA", "/root/.local/share"}}, c.existing);
        machine.on_path = c.on_path;
        BrowserHost host = machine.host(BrowserHost::Flavor::Posix);
        host.linux_root = c.root;
        const BrowserCommand command = launcher::browserCmd(host);
        EXPECT_EQ(command.command, c.expected);
        EXPECT_EQ(command.waitable, c.waitable);
    }
}

}  // namespace
