#include "app.h"

#include <optional>

#include "content_types.h"
#include "fileserver.h"
#include "httpserver.h"
#include "platform.h"
#include "tree.h"

namespace launcher {

BrowserCommand browserCmd() {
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
    return browserCmd(host);
}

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

        std::error_code listen_error;
        std::unique_ptr<HttpServer> server = HttpServer::listen(kListenAddress, port, listen_error);
        if (!server) {
            // Whoever holds the port is taken to be an earlier instance: it answers the window.
            openApp(false);
            return;
        }
        web = Tree::fromEmbedded(embedded::tree()).subtree("web");
        files.emplace(*web, ContentTypes(platform::systemContentTypes(ContentTypes::extensionsOf(web->filePaths()))));
        server->start(*files);
        platform::pause(kPauseBeforeWindow);
        if (openApp(true) == WindowOutcome::HandedOver) server->waitUntilQuiet(default_browser_quiet);
        server->close();
    } catch (...) {
        // Nothing is reported: the process ends with status 0 whatever happened.
    }
}

}  // namespace launcher
