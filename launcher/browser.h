// How the application's window is opened: the browser candidates, the application-window command
// and the fallback to the desktop's URL handler. The decision is a function of an injected host
// (environment, existence test, program lookup), so it is tested as tables on any machine.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

namespace launcher {

inline constexpr std::string_view kAppUrl = "http://127.0.0.1:19743/";

struct BrowserCommand {
    platform::Command command;
    // True when the command's process stands for the window (an application-mode browser), so
    // that waiting for it is waiting for the window to close.
    bool waitable = false;
};

// What the decision needs from the system.
struct BrowserHost {
    enum class Flavor { Windows, Posix };
    // Windows: paths joined with backslashes, fallback "rundll32". POSIX: paths joined with "/",
    // then Edge, Chrome or Chromium looked up on PATH, fallback "xdg-open".
    Flavor flavor = Flavor::Windows;
    std::function<std::string(std::string_view)> getEnv;          // "" when unset
    std::function<bool(const std::string&)> exists;               // file status succeeds
    std::function<std::optional<std::string>(std::string_view)> findProgram;  // PATH only
    std::function<void(const std::string&)> createDirectories;    // outcome not looked at
    // Linux only: the launcher runs as root. Chromium-family browsers then refuse to start unless
    // their sandbox is turned off, so the window command carries --no-sandbox. Never set on
    // Windows, whose command stays as it is.
    bool linux_root = false;
};

// The five candidate paths in the order they are tried (Edge under ProgramFiles(x86) or, when that
// is empty, ProgramFiles; Edge under ProgramFiles; Edge under LOCALAPPDATA; Chrome under
// ProgramFiles; Chrome under LOCALAPPDATA). Empty variables make relative paths.
std::vector<std::string> browserCandidates(const BrowserHost& host);

// LOCALAPPDATA joined with Quorvex, Shopmora, BrowserProfile.
std::string profileDirectory(const BrowserHost& host);

// The six arguments of the application-window command.
std::vector<std::string> appWindowArgs(std::string_view profile_directory);

// Creates the profile directory (outcome ignored), then returns the first existing candidate with
// the application-window arguments (`waitable` true), or else the URL-handler fallback (`waitable`
// false). A POSIX host with `linux_root` set gets --no-sandbox after the six arguments of a
// browser; the fallback's arguments never change. Starts nothing and never fails.
BrowserCommand browserCmd(const BrowserHost& host);

}  // namespace launcher
