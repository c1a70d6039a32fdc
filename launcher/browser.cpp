#include "browser.h"

#include <array>

#include "paths.h"

namespace launcher {
namespace {

std::string join(const BrowserHost& host, const std::vector<std::string_view>& components) {
    return host.flavor == BrowserHost::Flavor::Windows ? paths::joinWindows(components)
                                                       : paths::joinPosix(components);
}

// Browsers a Linux or BSD desktop installs on PATH, tried after the five candidates.
constexpr std::array<std::string_view, 6> kPathBrowsers = {
    "microsoft-edge", "microsoft-edge-stable", "google-chrome", "google-chrome-stable",
    "chromium",       "chromium-browser",
};

// The application-window command of the browser `program`.
BrowserCommand appWindow(const BrowserHost& host, std::string program, std::string_view profile) {
    std::vector<std::string> args = appWindowArgs(profile);
    // As root on Linux, Chromium refuses to start with its sandbox on, and says so only on its
    // standard error, which is the null device: the launcher would end with nothing shown.
    if (host.flavor == BrowserHost::Flavor::Posix && host.linux_root) args.emplace_back("--no-sandbox");
    return {{std::move(program), std::move(args)}, true};
}

}  // namespace

std::vector<std::string> browserCandidates(const BrowserHost& host) {
    std::string edge_base = host.getEnv("ProgramFiles(x86)");
    if (edge_base.empty()) edge_base = host.getEnv("ProgramFiles");
    const std::string local_app_data = host.getEnv("LOCALAPPDATA");
    return {
        join(host, {edge_base, "Microsoft", "Edge", "Application", "msedge.exe"}),
        join(host, {host.getEnv("ProgramFiles"), "Microsoft", "Edge", "Application", "msedge.exe"}),
        join(host, {local_app_data, "Microsoft", "Edge", "Application", "msedge.exe"}),
        join(host, {host.getEnv("ProgramFiles"), "Google", "Chrome", "Application", "chrome.exe"}),
        join(host, {local_app_data, "Google", "Chrome", "Application", "chrome.exe"}),
    };
}

std::string profileDirectory(const BrowserHost& host) {
    return join(host, {host.getEnv("LOCALAPPDATA"), "Quorvex", "Shopmora", "BrowserProfile"});
}

std::vector<std::string> appWindowArgs(std::string_view profile_directory) {
    std::string user_data_dir = "--user-data-dir=";
    user_data_dir += profile_directory;
    std::string app = "--app=";
    app += kAppUrl;
    return {
        std::move(app),
        "--window-size=1180,760",
        "--window-position=120,70",
        std::move(user_data_dir),
        "--no-first-run",
        "--disable-features=Translate",
    };
}

BrowserCommand browserCmd(const BrowserHost& host) {
    const std::vector<std::string> candidates = browserCandidates(host);
    const std::string profile = profileDirectory(host);
    // Created before the search, so that every start, with or without a browser, has it.
    host.createDirectories(profile);

    for (const std::string& candidate : candidates) {
        if (host.exists(candidate)) {
            return appWindow(host, candidate, profile);
        }
    }
    if (host.flavor == BrowserHost::Flavor::Posix && host.findProgram) {
        for (std::string_view name : kPathBrowsers) {
            if (std::optional<std::string> found = host.findProgram(name)) {
                return appWindow(host, *found, profile);
            }
        }
    }
    if (host.flavor == BrowserHost::Flavor::Windows) {
        return {{"rundll32", {"url.dll,FileProtocolHandler", std::string(kAppUrl)}}, false};
    }
    return {{"xdg-open", {std::string(kAppUrl)}}, false};
}

}  // namespace launcher
