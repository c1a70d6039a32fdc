// Which copy of the launcher serves: how a start that finds the port taken tells the user's own
// serving copy from another program. The decision is a function of injected steps, so it is tested
// as tables on any machine; app.cpp runs it over the real socket and lock.
//
// A serving launcher holds the serving lock (platform::takeLock on servingLockPath) from just
// after it listens until just before it closes. So a start that cannot listen, while the lock is
// held, has the user's own copy at the other end of the port, and one that cannot listen while
// nobody holds the lock has another program there. The moment between a first start's listen
// and its taking the lock, and the one between a closing copy's letting the lock go and its
// closing the port, are covered by trying both again for a short while.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "browser.h"
#include "platform.h"

namespace launcher {

// How long a start that cannot listen, while nobody holds the lock, keeps trying before it takes
// another program to hold the port; and how often it tries in that time.
inline constexpr std::chrono::milliseconds kStartRaceGrace{500};
inline constexpr std::chrono::milliseconds kStartRetryInterval{20};

enum class StartRole {
    Serve,        // this start listens on the port: it serves
    SecondStart,  // the user's own copy serves: open one more window onto it and exit
    Refuse,       // another program holds the port, or the lock cannot be checked: no window
};

struct StartSteps {
    std::function<bool()> listen;                         // true once this start listens on the port
    std::function<platform::LockState()> probeLock;       // the serving lock's state
    std::function<void(std::chrono::milliseconds)> pause;
};

// Listens; when that fails, probes the lock: Held gives SecondStart, Unknown gives Refuse at once,
// Free tries both again every `interval` until `grace` has gone by, then gives Refuse. A listen
// that succeeds on any try gives Serve.
StartRole settleStart(const StartSteps& steps, std::chrono::milliseconds grace = kStartRaceGrace,
                      std::chrono::milliseconds interval = kStartRetryInterval);

// The serving lock's file: LOCALAPPDATA joined with Quorvex, Shopmora and launcher.lock, beside
// the browser profile directory (profileDirectory), so that it is the user's own as the profile
// is. Joined by the rules of the host's flavor.
std::string servingLockPath(const BrowserHost& host);

// The folder of servingLockPath, which the launcher creates before it takes or probes the lock.
std::string servingLockFolder(const BrowserHost& host);

}  // namespace launcher
