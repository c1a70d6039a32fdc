// The launcher's HTTP server and file server over the embedded web tree, on a port of the
// benchmark's choosing, without a browser window: `shopmora-bench-server <port>`. Runs until
// SIGINT or SIGTERM. The product itself always listens on 19743 and takes no arguments.
#include <signal.h>

#include <cstdlib>
#include <optional>

#include "content_types.h"
#include "embedded.h"
#include "fileserver.h"
#include "httpserver.h"
#include "tree.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[1]));

    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // before the serving thread starts: it inherits the mask

    const launcher::Tree web = launcher::Tree::fromEmbedded(embedded::tree()).subtree("web");
    const launcher::FileServer files(web);
    std::error_code error;
    auto server = launcher::HttpServer::listen("127.0.0.1", port, error);
    if (!server) return 1;
    server->start(files);
    int signal = 0;
    sigwait(&stop, &signal);
    server->close();
    return 0;
}
