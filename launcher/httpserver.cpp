// Boost 1.74's Asio needs <utility> before its own headers under C++20.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <atomic>
#include <condition_variable>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "httpserver.h"
#include "platform.h"

#ifndef _WIN32
#include <signal.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#endif

namespace launcher {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;

// A request body is read and dropped: the file server never looks at one, and reading it keeps a
// kept-alive connection in step. No size limit, as nothing is stored.
struct DiscardBody {
    struct value_type {};
    class reader {
    public:
        template <bool isRequest, class Fields>
        reader(http::header<isRequest, Fields>&, value_type&) {}
        void init(const boost::optional<std::uint64_t>&, error_code& ec) { ec = {}; }
        template <class Buffers>
        std::size_t put(const Buffers& buffers, error_code& ec) {
            ec = {};
            return asio::buffer_size(buffers);
        }
        void finish(error_code& ec) { ec = {}; }
    };
};

using Parser = http::request_parser<DiscardBody>;

// The Date header's text, made at most once a second. Serving task only.
class DateText {
public:
    std::string_view now() {
        auto second = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        if (second != second_) {
            second_ = second;
            text_ = httpDate(second);
        }
        return text_;
    }

private:
    std::chrono::sys_seconds second_{};
    std::string text_;
};

// What the server needs of an open connection, whatever carries its bytes.
class Connection {
public:
    virtual ~Connection() = default;
    // The server closes: end at once. The pending operation completes with an error and ends
    // the session.
    virtual void abort() = 0;
    // Called by the sweeper: a request's line and headers took too long. The connection is
    // closed without an answer; the pending read fails and ends the session.
    virtual void expireIfLate(Clock::time_point now) = 0;
    virtual bool hasDeadline() const = 0;
};

// A connection's bytes in memory instead of a socket, so that the session can be driven by tests
// and fuzzers: the client's bytes arrive as the given chunks, each in one or more reads of its
// own (never two chunks in one read), then the client ends its sending side. What the session
// writes is appended to `written`. Completions are posted, never called from the initiating
// call, as with a socket.
class MemoryStream {
public:
    using executor_type = asio::io_context::executor_type;

    MemoryStream(asio::io_context& io, const std::vector<std::string_view>& chunks, std::string& written)
        : executor_(io.get_executor()), chunks_(chunks), written_(written) {}

    executor_type get_executor() const { return executor_; }

    template <class MutableBuffers, class Handler>
    void async_read_some(const MutableBuffers& buffers, Handler&& handler) {
        error_code ec;
        std::size_t n = 0;
        if (closed_) {
            ec = asio::error::bad_descriptor;
        } else {
            while (next_ < chunks_.size() && offset_ == chunks_[next_].size()) {
                ++next_;
                offset_ = 0;
            }
            if (next_ == chunks_.size()) {
                ec = asio::error::eof;
            } else {
                const std::string_view rest = chunks_[next_].substr(offset_);
                n = asio::buffer_copy(buffers, asio::buffer(rest.data(), rest.size()));
                offset_ += n;
            }
        }
        asio::post(executor_, [handler = std::forward<Handler>(handler), ec, n]() mutable { handler(ec, n); });
    }

    template <class ConstBuffers, class Handler>
    void async_write_some(const ConstBuffers& buffers, Handler&& handler) {
        error_code ec;
        std::size_t n = 0;
        if (closed_ || write_shut_) {
            ec = closed_ ? asio::error::bad_descriptor : asio::error::broken_pipe;
        } else {
            for (auto it = asio::buffer_sequence_begin(buffers); it != asio::buffer_sequence_end(buffers); ++it) {
                const asio::const_buffer buffer(*it);
                written_.append(static_cast<const char*>(buffer.data()), buffer.size());
                n += buffer.size();
            }
        }
        asio::post(executor_, [handler = std::forward<Handler>(handler), ec, n]() mutable { handler(ec, n); });
    }

    void shutdown(tcp::socket::shutdown_type, error_code& ec) {
        write_shut_ = true;
        ec = {};
    }
    void close(error_code& ec) {
        closed_ = true;
        ec = {};
    }

private:
    executor_type executor_;
    const std::vector<std::string_view>& chunks_;
    std::string& written_;
    std::size_t next_ = 0;
    std::size_t offset_ = 0;
    bool closed_ = false;
    bool write_shut_ = false;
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
#endif

}  // namespace

struct HttpServer::Impl {
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    asio::steady_timer accept_retry{io};
    const FileServer* files = nullptr;
    std::uint16_t port = 0;
    std::thread serving;
    std::atomic<bool> closed{false};
    DateText date;
#ifdef __linux__
    std::optional<BodyMirror> mirror;
#endif
    std::unordered_set<Connection*> sessions;  // serving task only
    // One timer looks at every connection's header deadline twice a second, while any is set: no
    // timer work per request or per connection.
    asio::steady_timer sweeper{io};
    bool sweeping = false;

    // Open connections, for waitUntilQuiet; shared with the main task.
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::size_t open = 0;
    Clock::time_point idle_since = Clock::now();
    bool shut = false;

    void accept();
    void sweepSoon();
    void sweep();
    void closeAll();
    void connectionOpened();
    void connectionClosed();
};

namespace {

// One connection: read a request, answer it, and again while the client keeps the connection.
// `Stream` is a TCP socket, or a MemoryStream for tests.
template <class Stream>
class Session final : public Connection, public std::enable_shared_from_this<Session<Stream>> {
public:
    Session(HttpServer::Impl& server, Stream socket)
        : server_(server), socket_(std::move(socket)) {}

    void start() {
        server_.sessions.insert(this);
        server_.connectionOpened();
        // The first request's time counts from the acceptance.
        armDeadline();
        beginRequest();
    }

    void abort() override {
        error_code ignored;
        socket_.close(ignored);
    }

    void expireIfLate(Clock::time_point now) override {
        if (deadline_armed_ && now >= deadline_) {
            deadline_armed_ = false;
            error_code ignored;
            socket_.close(ignored);
        }
    }
    bool hasDeadline() const override { return deadline_armed_; }

private:
    using std::enable_shared_from_this<Session<Stream>>::shared_from_this;

    void beginRequest() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(kHeaderSizeLimit));
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());  // no limit
        parser_->eager(true);
        if (buffer_.size() > 0) {
            parse();  // a pipelined request is already here
        } else {
            read();
        }
    }

    void read() {
        socket_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](error_code ec, std::size_t n) {
            self->onRead(ec, n);
        });
    }

    void onRead(error_code ec, std::size_t n) {
        if (ec) return finish();
        buffer_.commit(n);
        parse();
    }

    void parse() {
        while (true) {
            if (buffer_.size() == 0) return read();
            error_code ec;
            std::size_t used = parser_->put(buffer_.data(), ec);
            buffer_.consume(used);
            if (ec == http::error::need_more) {
                if (parser_->is_header_done()) {
                    disarmDeadline();  // reading a body has no time limit
                } else if (!deadline_armed_) {
                    armDeadline();  // the first bytes of a later request are here
                }
                return read();
            }
            if (ec == http::error::header_limit) return fail(431, "request header fields too large");
            if (ec) return fail(400, "bad request");
            if (parser_->is_done()) return handle();
            if (used == 0) return read();
        }
    }

    void handle() {
        disarmDeadline();
        const auto& message = parser_->get();
        Request request;
        request.method = message.method_string();
        request.target = message.target();
        if (auto it = message.find(http::field::range); it != message.end()) request.range = it->value();
        request.has_if_range = message.find(http::field::if_range) != message.end();
        const bool keep_alive = message.keep_alive();
        const bool http10 = message.version() < 11;
        answer_ = server_.files->answer(request);
        respond(keep_alive, keep_alive ? (http10 ? "keep-alive" : "") : "close");
    }

    // An answer to a request that cannot be read; the connection ends after it.
    void fail(unsigned status, std::string_view text) {
        disarmDeadline();
        answer_ = FileServer::error(status, text);
        respond(false, "close");
    }

    void respond(bool keep_alive, std::string_view connection) {
        head_.clear();
        appendHead(head_, answer_, server_.date.now(), connection);
        const std::string_view body = answer_.body();
#ifdef __linux__
        if constexpr (std::is_same_v<Stream, tcp::socket>) {
            if (sendMirrored(body, keep_alive)) return;
        }
#endif
        std::array<asio::const_buffer, 2> buffers{asio::buffer(head_), asio::buffer(body.data(), body.size())};
        asio::async_write(socket_, buffers, [self = shared_from_this(), keep_alive](error_code ec, std::size_t) {
            self->onWritten(ec, keep_alive);
        });
    }

#ifdef __linux__
    // Sends the head, then the body with sendfile from the mirror. False (nothing sent) when the
    // body is not mirrored or the head does not go out whole at once: the caller then writes both.
    bool sendMirrored(std::string_view body, bool keep_alive) {
        if (!server_.mirror) return false;
        const std::optional<off_t> offset = server_.mirror->offsetOf(body);
        if (!offset) return false;
        // Normally set already by Asio for the reads; setting it costs a system call.
        if (!socket_.native_non_blocking()) {
            error_code ec;
            socket_.native_non_blocking(true, ec);
            if (ec) return false;
        }
        const ssize_t sent = ::send(socket_.native_handle(), head_.data(), head_.size(), MSG_MORE | MSG_NOSIGNAL);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
        if (sent < 0) {
            finishWrite(error_code(errno, boost::system::system_category()), keep_alive);
            return true;
        }
        if (static_cast<std::size_t>(sent) != head_.size()) {
            // The rest of the head and the whole body, the ordinary way.
            head_.erase(0, static_cast<std::size_t>(sent));
            return false;
        }
        sendFileRange(*offset, body.size(), keep_alive);
        return true;
    }

    void sendFileRange(off_t offset, std::size_t left, bool keep_alive) {
        while (left > 0) {
            const ssize_t n = ::sendfile(socket_.native_handle(), server_.mirror->fd(), &offset, left);
            if (n > 0) {
                left -= static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                socket_.async_wait(tcp::socket::wait_write,
                                   [self = shared_from_this(), offset, left, keep_alive](error_code ec) {
                                       if (ec) return self->onWritten(ec, keep_alive);
                                       self->sendFileRange(offset, left, keep_alive);
                                   });
                return;
            }
            return finishWrite(n < 0 ? error_code(errno, boost::system::system_category())
                                     : error_code(asio::error::connection_reset),
                               keep_alive);
        }
        finishWrite({}, keep_alive);
    }

    // Completes a write done by hand the way Asio completes its own: never from inside the call
    // that started it, so that pipelined requests cannot nest calls without bound.
    void finishWrite(error_code ec, bool keep_alive) {
        asio::post(socket_.get_executor(),
                   [self = shared_from_this(), ec, keep_alive] { self->onWritten(ec, keep_alive); });
    }
#endif

    void onWritten(error_code ec, bool keep_alive) {
        if (ec) return finish();
        if (!keep_alive) {
            error_code ignored;
            socket_.shutdown(tcp::socket::shutdown_send, ignored);
            return finish();
        }
        answer_ = Answer();
        beginRequest();
    }

    void armDeadline() {
        deadline_armed_ = true;
        deadline_ = Clock::now() + kHeaderReadLimit;
        server_.sweepSoon();
    }

    void disarmDeadline() { deadline_armed_ = false; }

    void finish() {
        if (finished_) return;
        finished_ = true;
        disarmDeadline();
        error_code ignored;
        socket_.close(ignored);
        server_.sessions.erase(this);
        server_.connectionClosed();
    }

    HttpServer::Impl& server_;
    Stream socket_;
    Clock::time_point deadline_;
    boost::beast::flat_buffer buffer_;
    std::optional<Parser> parser_;
    std::string head_;
    Answer answer_;
    bool deadline_armed_ = false;
    bool finished_ = false;
};

}  // namespace

void HttpServer::Impl::accept() {
    acceptor.async_accept([this](error_code ec, tcp::socket socket) {
        if (closed || !acceptor.is_open()) return;
        if (ec) {
            // Out of descriptors or a connection reset before acceptance: try again shortly
            // rather than spinning.
            accept_retry.expires_after(std::chrono::milliseconds(20));
            accept_retry.async_wait([this](error_code wait_ec) {
                if (!wait_ec) accept();
            });
            return;
        }
        error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        std::make_shared<Session<tcp::socket>>(*this, std::move(socket))->start();
        accept();
    });
}

void HttpServer::Impl::sweepSoon() {
    if (sweeping) return;
    sweeping = true;
    sweeper.expires_after(std::chrono::milliseconds(500));
    sweeper.async_wait([this](error_code ec) {
        sweeping = false;
        if (!ec && !closed) sweep();
    });
}

void HttpServer::Impl::sweep() {
    const Clock::time_point now = Clock::now();
    bool pending = false;
    const std::vector<Connection*> open_sessions(sessions.begin(), sessions.end());
    for (Connection* session : open_sessions) {
        session->expireIfLate(now);
        pending = pending || session->hasDeadline();
    }
    if (pending) sweepSoon();
}

void HttpServer::Impl::closeAll() {
    error_code ignored;
    acceptor.close(ignored);
    accept_retry.cancel();
    sweeper.cancel();
    const std::vector<Connection*> open_sessions(sessions.begin(), sessions.end());
    for (Connection* session : open_sessions) session->abort();
    std::lock_guard lock(mutex);
    shut = true;
    changed.notify_all();
}

void HttpServer::Impl::connectionOpened() {
    std::lock_guard lock(mutex);
    ++open;
    changed.notify_all();
}

void HttpServer::Impl::connectionClosed() {
    std::lock_guard lock(mutex);
    if (--open == 0) idle_since = Clock::now();
    changed.notify_all();
}

HttpServer::HttpServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

HttpServer::~HttpServer() { close(); }

std::unique_ptr<HttpServer> HttpServer::listen(std::string_view address, std::uint16_t port,
                                               std::error_code& error) {
    auto impl = std::make_unique<Impl>();
    error_code ec;
    const auto ip = asio::ip::make_address_v4(std::string(address), ec);
    // The acceptor is opened, prepared and bound by hand: its all-in-one constructor would set
    // the address-reuse option, which on some systems lets a second socket listen on the port.
    if (!ec) impl->acceptor.open(tcp::v4(), ec);
    if (!ec) {
        if (std::error_code prepared = platform::configureListenSocket(impl->acceptor.native_handle())) {
            error = prepared;
            return nullptr;
        }
    }
    if (!ec) impl->acceptor.bind(tcp::endpoint(ip, port), ec);
    if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = ec;  // boost::system::error_code converts to std::error_code
        return nullptr;
    }
    impl->port = impl->acceptor.local_endpoint(ec).port();
    error.clear();
    return std::unique_ptr<HttpServer>(new HttpServer(std::move(impl)));
}

void HttpServer::start(const FileServer& files) {
    if (impl_->serving.joinable() || impl_->closed) return;
    impl_->files = &files;
#ifdef __linux__
    impl_->mirror.emplace(files.root());
#endif
    impl_->accept();
    impl_->serving = std::thread([impl = impl_.get()] {
#ifndef _WIN32
        // sendfile has no flag against the broken-pipe signal: a client that closed its end
        // would end the whole process. Blocked on this thread only (Asio's own sends never raise
        // it), so the browser, started from the main task, gets the usual signal mask.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
#endif
        // A handler that throws (only an allocation failure can) costs its connection, not the
        // server.
        while (true) {
            try {
                impl->io.run();
                return;
            } catch (...) {
            }
        }
    });
}

void HttpServer::close() {
    if (impl_->closed.exchange(true)) return;
    if (!impl_->serving.joinable()) {
        impl_->closeAll();
        return;
    }
    std::promise<void> done;
    std::future<void> closed = done.get_future();
    asio::post(impl_->io, [impl = impl_.get(), &done] {
        impl->closeAll();
        done.set_value();
    });
    closed.wait();
    impl_->io.stop();
    impl_->serving.join();
}

void HttpServer::waitUntilQuiet(std::chrono::milliseconds quiet) {
    const Clock::time_point called = Clock::now();
    std::unique_lock lock(impl_->mutex);
    while (!impl_->shut) {
        if (impl_->open > 0) {
            impl_->changed.wait(lock);
            continue;
        }
        const Clock::time_point until = std::max(called, impl_->idle_since) + quiet;
        if (Clock::now() >= until) return;
        impl_->changed.wait_until(lock, until);
    }
}

std::uint16_t HttpServer::port() const { return impl_->port; }

std::string serveInMemory(const FileServer& files, const std::vector<std::string_view>& chunks) {
    std::string written;
    HttpServer::Impl server;
    server.files = &files;
    std::make_shared<Session<MemoryStream>>(server, MemoryStream(server.io, chunks, written))->start();
    // Every step of the session is a posted completion, so there is always one ready until the
    // session ends; only the sweeper's timer may be left then.
    while (!server.sessions.empty() && server.io.poll_one() > 0) {
    }
    server.closed = true;
    server.closeAll();
    server.io.poll();
    return written;
}

std::size_t HttpServer::openConnections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->open;
}

}  // namespace launcher
