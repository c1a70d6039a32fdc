#include "instance.h"

#include "paths.h"

namespace launcher {

StartRole settleStart(const StartSteps& steps, std::chrono::milliseconds grace, std::chrono::milliseconds interval) {
    // Counted in tries rather than read from a clock: a start that is slow to be scheduled still
    // gives the other copy its share of chances.
    const long long retries = interval.count() > 0 ? grace.count() / interval.count() : 0;
    for (long long attempt = 0;; ++attempt) {
        if (steps.listen()) return StartRole::Serve;
        switch (steps.probeLock()) {
            case platform::LockState::Held:
                return StartRole::SecondStart;
            case platform::LockState::Unknown:
                return StartRole::Refuse;  // safe rather than open
            case platform::LockState::Free:
                break;
        }
        if (attempt >= retries) return StartRole::Refuse;
        steps.pause(interval);
    }
}

std::string servingLockFolder(const BrowserHost& host) {
    const std::string local_app_data = host.getEnv("LOCALAPPDATA");
    const std::vector<std::string_view> components = {local_app_data, "Quorvex", "Shopmora"};
    return host.flavor == BrowserHost::Flavor::Windows ? paths::joinWindows(components) : paths::joinPosix(components);
}

std::string servingLockPath(const BrowserHost& host) {
    const std::string folder = servingLockFolder(host);
    return host.flavor == BrowserHost::Flavor::Windows ? paths::joinWindows({folder, "launcher.lock"})
                                                       : paths::joinPosix({folder, "launcher.lock"});
}

}  // namespace launcher
