#include "app.h"

#include <optional>

#include "content_types.h"
#include "fileserver.h"
#include "httpserver.h"
#include "instance.h"
#include "platform.h"
#include "tree.h"

namespace launcher {

namespace {

// The running system as the window command and the serving lock see it.
BrowserHost systemHost() {
    BrowserHost host;
#ifdef _WIN32
    host.flavor = BrowserHost::Flavor::Windows;
#else
    host.flavor = BrowserHost::Flavor::Posix;
#endif
    host.getEnv = [](std::string_view name) { return platform::getEnv(name); };
    host.exists = [](const std::string& path) { return platform::pathExists(path); };
    host.findProgram = [](std::string_view name) { return platform::findProgram(name); };
    host.createDirectories = [](const std::string& path) { (void)platform::createDirectories(path); };
#ifdef __linux__
    host.linux_root = platform::effectiveUserIsRoot();
#endif
    return host;
}

// The serving lock, held from just after the listen until just before the server closes; let go
// on every way out of run (and by the system, whatever way the process ends).
class ServingLock {
public:
    // Takes the lock at `path`. A probe of a start racing this one may hold it for a moment, so
    // it is tried again for a while. If it still cannot be had, or not opened at all, the launcher
    // serves without it: later starts then refuse to open a window, which is the safe side.
    explicit ServingLock(const std::string& path) {
        for (std::chrono::milliseconds waited{0};; waited += kStartRetryInterval) {
            std::error_code error;
            if (std::optional<platform::LockFile> taken = platform::takeLock(path, error)) {
                lock_ = *taken;
                return;
            }
            if (error != std::errc::resource_unavailable_try_again || waited >= kStartRaceGrace) return;
            platform::pause(kStartRetryInterval);
        }
    }
    ~ServingLock() { release(); }
    ServingLock(const ServingLock&) = delete;
    ServingLock& operator=(const ServingLock&) = delete;
    void release() { platform::releaseLock(lock_); }

private:
    platform::LockFile lock_;
};

}  // namespace

BrowserCommand browserCmd() { return browserCmd(systemHost()); }

WindowOutcome openApp(bool wait) {
    const BrowserCommand command = browserCmd();
    const std::optional<platform::Process> process = platform::startProcess(command.command);
    if (!process) return WindowOutcome::Ended;
    if (!command.waitable) return WindowOutcome::HandedOver;
    if (wait) (void)platform::waitProcess(*process);
    return WindowOutcome::Ended;
}

void run(std::uint16_t port, std::chrono::milliseconds default_browser_quiet) {
    try {
        // Declared before the server, so that they outlive its serving task on every path.
        std::optional<Tree> web;
        std::optional<FileServer> files;

        const BrowserHost host = systemHost();
        const std::string lock_path = servingLockPath(host);
        // A folder that cannot be made shows as a lock that cannot be checked.
        (void)platform::createDirectories(servingLockFolder(host));

        std::unique_ptr<HttpServer> server;
        StartSteps steps;
        steps.listen = [&] {
            std::error_code listen_error;
            server = HttpServer::listen(kListenAddress, port, listen_error);
            return server != nullptr;
        };
        steps.probeLock = [&] { return platform::probeLock(lock_path); };
        steps.pause = [](std::chrono::milliseconds duration) { platform::pause(duration); };
        switch (settleStart(steps)) {
            case StartRole::Serve:
                break;
            case StartRole::SecondStart:
                // The user's own copy answers the window.
                openApp(false);
                return;
            case StartRole::Refuse:
                // Whatever answers on the port is not this launcher: no window is opened onto it.
                platform::tellUser(kRefusalTitle, kPortTakenMessage);
                return;
        }

        // Declared after the server, so that on every way out it is let go before the port is.
        ServingLock lock(lock_path);
        web = Tree::fromEmbedded(embedded::tree()).subtree("web");
        files.emplace(*web, ContentTypes(platform::systemContentTypes(ContentTypes::extensionsOf(web->filePaths()))));
        server->start(*files);
        platform::pause(kPauseBeforeWindow);
        if (openApp(true) == WindowOutcome::HandedOver) server->waitUntilQuiet(default_browser_quiet);
        lock.release();
        server->close();
    } catch (...) {
        // Nothing is reported: the process ends with status 0 whatever happened.
    }
}

}  // namespace launcher
