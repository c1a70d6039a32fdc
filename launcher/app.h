// The launcher's start-to-exit sequence and the routines it is made of.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "browser.h"

namespace launcher {

inline constexpr std::string_view kListenAddress = "127.0.0.1";
inline constexpr std::uint16_t kListenPort = 19743;
inline constexpr std::chrono::milliseconds kPauseBeforeWindow{250};
// When the page went to the default browser there is no process that stands for the window: the
// launcher serves until no connection has been open for this long, counting from the hand-over.
// The browser has that long to start and connect; once it has loaded the page, its offline cache
// carries it, and any later request keeps the server alive again.
inline constexpr std::chrono::seconds kDefaultBrowserQuietTime{60};

// The one message the launcher shows: a start that finds the port held by a program other than
// this user's own serving copy (or cannot check which it is) opens no window and says this.
inline constexpr std::string_view kRefusalTitle = "Shopmora";
inline constexpr std::string_view kPortTakenMessage =
    "Shopmora cannot start: another program on this computer is using its port, 19743. "
    "Close that program, or restart the computer, and then start Shopmora again.";

// browserCmd over the running system: its environment, file status, PATH and directory creation.
BrowserCommand browserCmd();

// What became of the window that openApp opened.
enum class WindowOutcome {
    Ended,       // the application window's process ended (or was not waited for), or nothing started
    HandedOver,  // the URL handler was started: the default browser shows the page, no process to wait on
};

// Starts the command of browserCmd. A failed start changes nothing else (no retry, no other
// candidate, no fallback). Waits for the started process to end only when `wait` is set and the
// command is waitable.
WindowOutcome openApp(bool wait);

// The whole lifecycle: listen on `port` of the loopback address. If that fails, the serving lock
// (instance.h) tells who holds the port: the user's own serving copy gets one more window and the
// run returns at once; another program gets no window, only the refusal message (tellUser), and
// the run returns. Otherwise take the serving lock, serve the embedded web tree, pause, open the
// window, wait for it (or, for the default browser, until `default_browser_quiet` without
// connections), let the lock go, close the server and return. Never throws; every other error is
// dropped.
void run(std::uint16_t port, std::chrono::milliseconds default_browser_quiet);

}  // namespace launcher
