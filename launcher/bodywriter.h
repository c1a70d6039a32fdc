// How the HTTP session puts an answer on its connection. A writer's
//
//     write(stream, head, body, handler)
//
// sends the head, then the body, and calls handler(error_code) once both are out or the write has
// failed; never from inside write itself, so that pipelined requests cannot nest calls without
// bound. The head and body must stay in place until then.
//
// GatherWriter works on any stream; SocketWriter is the one for the TCP sockets of this platform.
// For use by httpserver.cpp only (it brings in Asio).
#pragma once

// Boost 1.74's Asio needs <utility> before its own headers under C++20.
#include <utility>

#include <boost/asio.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tree.h"

#ifdef __linux__
#include <signal.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#endif

namespace launcher {

// Head and body in one gathered write.
class GatherWriter {
public:
    template <class Stream, class Handler>
    void write(Stream& stream, std::string_view head, std::string_view body, Handler&& handler) {
        const std::array<boost::asio::const_buffer, 2> buffers{boost::asio::buffer(head.data(), head.size()),
                                                               boost::asio::buffer(body.data(), body.size())};
        boost::asio::async_write(stream, buffers,
                                 [handler = std::forward<Handler>(handler)](boost::system::error_code ec,
                                                                            std::size_t) mutable { handler(ec); });
    }
};

#ifdef __linux__

// A copy of the tree's file bytes in an anonymous memory file, so that large bodies go to the
// socket with sendfile: the kernel then copies them once, straight from these pages, instead of
// once from the program's memory into the socket and again out of it. Nothing touches the disk.
class BodyMirror {
public:
    // Bodies below this size are cheaper to copy than to send with a second system call.
    static constexpr std::size_t kMinimumBody = 16 * 1024;

    explicit BodyMirror(const Tree& tree) {
        fd_ = ::memfd_create("shopmora-web", MFD_CLOEXEC);
        if (fd_ < 0) return;
        off_t offset = 0;
        for (const std::string& path : tree.filePaths()) {
            const std::string_view bytes = tree.find(path)->bytes;
            if (bytes.size() < kMinimumBody) continue;
            for (std::size_t done = 0; done < bytes.size();) {
                ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
                if (n <= 0) {
                    disable();
                    return;
                }
                done += static_cast<std::size_t>(n);
            }
            ranges_.push_back({bytes.data(), bytes.data() + bytes.size(), offset});
            offset += static_cast<off_t>(bytes.size());
        }
        std::sort(ranges_.begin(), ranges_.end(), [](const Range& a, const Range& b) { return a.begin < b.begin; });
    }
    ~BodyMirror() { disable(); }
    BodyMirror(const BodyMirror&) = delete;
    BodyMirror& operator=(const BodyMirror&) = delete;

    int fd() const { return fd_; }

    // The offset of `body` in the memory file, when it is a slice of a mirrored file.
    std::optional<off_t> offsetOf(std::string_view body) const {
        if (fd_ < 0 || body.size() < kMinimumBody) return std::nullopt;
        auto it = std::upper_bound(ranges_.begin(), ranges_.end(), body.data(),
                                   [](const char* p, const Range& r) { return p < r.begin; });
        if (it == ranges_.begin()) return std::nullopt;
        --it;
        if (body.data() + body.size() > it->end) return std::nullopt;
        return it->offset + (body.data() - it->begin);
    }

private:
    struct Range {
        const char* begin;
        const char* end;
        off_t offset;
    };
    void disable() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        ranges_.clear();
    }
    int fd_ = -1;
    std::vector<Range> ranges_;
};

// Sends a large body that is a slice of the tree with sendfile from a BodyMirror, after the head;
// anything else in one gathered write.
class SendfileWriter {
public:
    using socket_type = boost::asio::ip::tcp::socket;
    using error_code = boost::system::error_code;

    explicit SendfileWriter(const Tree& tree) : mirror_(tree) {}

    // sendfile has no flag against the broken-pipe signal: a client that closed its end would
    // end the whole process. Called on the serving thread, which alone writes; it blocks the
    // signal there only (Asio's own sends never raise it), so that the browser, started from the
    // main task, gets the usual signal mask.
    static void prepareServingThread() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    }

    template <class Handler>
    void write(socket_type& socket, std::string_view head, std::string_view body, Handler&& handler) {
        const std::optional<off_t> offset = mirror_.offsetOf(body);
        if (!offset) return gather_.write(socket, head, body, std::forward<Handler>(handler));
        // Normally set already by Asio for the reads; setting it costs a system call.
        if (!socket.native_non_blocking()) {
            error_code ec;
            socket.native_non_blocking(true, ec);
            if (ec) return gather_.write(socket, head, body, std::forward<Handler>(handler));
        }
        const ssize_t sent = ::send(socket.native_handle(), head.data(), head.size(), MSG_MORE | MSG_NOSIGNAL);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            return gather_.write(socket, head, body, std::forward<Handler>(handler));
        }
        if (sent < 0) return complete(socket, errorOf(errno), std::forward<Handler>(handler));
        if (static_cast<std::size_t>(sent) != head.size()) {
            // The rest of the head and the whole body, the ordinary way.
            return gather_.write(socket, head.substr(static_cast<std::size_t>(sent)), body,
                                 std::forward<Handler>(handler));
        }
        sendRange(socket, *offset, body.size(), std::forward<Handler>(handler));
    }

private:
    static error_code errorOf(int error) { return error_code(error, boost::system::system_category()); }

    template <class Handler>
    void sendRange(socket_type& socket, off_t offset, std::size_t left, Handler&& handler) {
        while (left > 0) {
            const ssize_t n = ::sendfile(socket.native_handle(), mirror_.fd(), &offset, left);
            if (n > 0) {
                left -= static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                socket.async_wait(socket_type::wait_write,
                                  [this, &socket, offset, left,
                                   handler = std::forward<Handler>(handler)](error_code ec) mutable {
                                      if (ec) return handler(ec);
                                      sendRange(socket, offset, left, std::move(handler));
                                  });
                return;
            }
            return complete(socket, n < 0 ? errorOf(errno) : error_code(boost::asio::error::connection_reset),
                            std::forward<Handler>(handler));
        }
        complete(socket, {}, std::forward<Handler>(handler));
    }

    // Completes a write done by hand the way Asio completes its own: never from inside the call
    // that started it.
    template <class Handler>
    static void complete(socket_type& socket, error_code ec, Handler&& handler) {
        boost::asio::post(socket.get_executor(),
                          [ec, handler = std::forward<Handler>(handler)]() mutable { handler(ec); });
    }

    BodyMirror mirror_;
    GatherWriter gather_;
};

using SocketWriter = SendfileWriter;

#else

// Elsewhere the body goes out from memory like any other.
class SocketWriter : public GatherWriter {
public:
    explicit SocketWriter(const Tree&) {}
    static void prepareServingThread() {}
};

#endif

}  // namespace launcher
