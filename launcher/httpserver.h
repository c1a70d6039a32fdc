// The launcher's HTTP/1.1 server: one listener, one serving task, every connection served
// concurrently on it, and the file server as the handler. The socket code lives in
// httpserver.cpp alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fileserver.h"

namespace launcher {

// A request's line and headers must be complete within this time, counted from the acceptance of
// the connection for its first request and from the first bytes of each later one.
inline constexpr std::chrono::seconds kHeaderReadLimit{5};
// The largest request line plus headers; a bigger one gets 431 and the connection is closed.
inline constexpr std::size_t kHeaderSizeLimit = 16 * 1024;

class HttpServer {
public:
    // Opens a TCP socket, prepares it with platform::configureListenSocket, binds it to
    // `address`:`port` and listens. nullptr, with `error` set, when any step fails (the port is
    // taken, for one). Port 0 picks a free port (see port()).
    static std::unique_ptr<HttpServer> listen(std::string_view address, std::uint16_t port,
                                              std::error_code& error);
    ~HttpServer();  // closes
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Starts the serving task: accepts connections and answers their requests with `files`,
    // which must outlive the server. Connections that arrive before it accept wait in the
    // system's queue. Call once.
    void start(const FileServer& files);

    // What answers a request's line and headers.
    using Handler = std::function<Answer(const Request&)>;
    // The same, with `answer` in place of the file server's answers: `files` still backs the
    // body writer, and an answer's body may be any bytes that stay put until it is written. For
    // tests of what a connection does when answering fails: a handler that throws costs its
    // connection (closed without an answer), never the server.
    void start(const FileServer& files, Handler answer);

    // Closes the listener and every open connection at once, without waiting for requests in
    // progress, and ends the serving task; returns once that is done. Safe from any thread other
    // than the serving task itself, while that task runs; later calls do nothing.
    void close();

    // Returns once no connection has been open for `quiet` in a row, counting from the call, or
    // once the server is closed.
    void waitUntilQuiet(std::chrono::milliseconds quiet);

    std::uint16_t port() const;
    std::size_t openConnections() const;

    struct Impl;  // defined in httpserver.cpp only

private:
    explicit HttpServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Serves one connection whose bytes travel in memory instead of over a socket, with the session
// code of the server (all of it; answers go out in one gathered write, never with sendfile): the
// client's bytes arrive as `chunks`, each in reads of its own, then the client ends its sending
// side. Returns every byte the session wrote, in order, once the session has ended. For tests and
// fuzzing.
std::string serveInMemory(const FileServer& files, const std::vector<std::string_view>& chunks);

}  // namespace launcher
