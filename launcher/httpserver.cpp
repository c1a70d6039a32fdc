// Boost 1.74's Asio needs <utility> before its own headers under C++20.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <condition_variable>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

#include "bodywriter.h"
#include "httpserver.h"
#include "httpwire.h"
#include "platform.h"

namespace launcher {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;

// How long a failed accept waits before the next, so that a listener out of descriptors idles.
constexpr std::chrono::milliseconds kAcceptRetryDelay{20};
// How often the sweeper looks at the header deadlines while any is set: how late a cut-off may be.
constexpr std::chrono::milliseconds kSweepPeriod{500};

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

}  // namespace

struct HttpServer::Impl {
    // Everything a session touches is declared before `io`, so that it outlives `io`: sessions
    // still held by completions queued in `io` are let go when `io` is destroyed, and take
    // themselves out of `sessions` and the count then.
    HttpServer::Handler answer;
    std::optional<SocketWriter> writer;  // made by start(), for the tree it serves
    DateText date;
    std::unordered_set<Connection*> sessions;  // serving task only, while it runs
    std::atomic<bool> closed{false};

    // Open connections, for waitUntilQuiet; shared with the main task.
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::size_t open = 0;
    Clock::time_point idle_since = Clock::now();
    bool shut = false;

    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    asio::steady_timer accept_retry{io};
    // One timer looks at every connection's header deadline once a kSweepPeriod, while any is
    // set: no timer work per request or per connection.
    asio::steady_timer sweeper{io};
    bool sweeping = false;
    std::uint16_t port = 0;
    std::thread serving;

    void accept();
    void sweepSoon();
    void sweep();
    void closeAll();
    void connectionOpened();
    void connectionClosed();
};

namespace {

// A connection's place in the server's `sessions` and open count, held for exactly the life of
// the session that owns it. So a session is let go the same way however it ends: its last
// completion returns, an exception leaves one of its handlers, or `io` is destroyed with its
// completions still queued. Nothing else takes a session out.
class OpenConnection {
public:
    OpenConnection(HttpServer::Impl& server, Connection& connection) : server_(server), connection_(connection) {
        server_.sessions.insert(&connection_);
        try {
            server_.connectionOpened();
        } catch (...) {
            server_.sessions.erase(&connection_);
            throw;
        }
    }
    ~OpenConnection() {
        server_.sessions.erase(&connection_);
        server_.connectionClosed();
    }
    OpenConnection(const OpenConnection&) = delete;
    OpenConnection& operator=(const OpenConnection&) = delete;

private:
    HttpServer::Impl& server_;
    Connection& connection_;
};

// One connection, as one loop of completions:
//
//     read → onRead → read … (until a request is whole, or cannot be read)
//          → write → onWrite → read … (while the connection is kept alive), or close.
//
// `Stream` is a TCP socket, or a MemoryStream for tests; `Writer` puts an answer on it (see
// bodywriter.h). The pending operation's completion owns the session, which ends when that
// completion lets go of it without starting another.
template <class Stream, class Writer>
class Session final : public Connection, public std::enable_shared_from_this<Session<Stream, Writer>> {
public:
    Session(HttpServer::Impl& server, Stream socket, Writer& writer)
        : server_(server), socket_(std::move(socket)), writer_(writer), open_(server, *this) {}

    void start() {
        // The first request's time counts from the acceptance.
        armDeadline();
        newRequest();
        read();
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
    using std::enable_shared_from_this<Session<Stream, Writer>>::shared_from_this;

    // What the bytes read so far make of the request in the parser.
    enum class Parsed { Partial, Whole, TooLarge, Malformed };

    // Answers the request once it is whole (a pipelined one may be buffered already), or once
    // it cannot be read; otherwise reads more.
    void read() {
        switch (parseBuffered()) {
            case Parsed::Partial:
                socket_.async_read_some(buffer_.prepare(4096),
                                        [self = shared_from_this()](error_code ec, std::size_t n) {
                                            self->onRead(ec, n);
                                        });
                return;
            case Parsed::Whole: return answerRequest();
            // A request that cannot be read ends the connection after its answer.
            case Parsed::TooLarge:
                return write(FileServer::error(431, "request header fields too large"), false, "close");
            case Parsed::Malformed: return write(FileServer::error(400, "bad request"), false, "close");
        }
    }

    void onRead(error_code ec, std::size_t n) {
        if (ec) return close();
        buffer_.commit(n);
        read();
    }

    void write(Answer answer, bool keep_alive, std::string_view connection) {
        disarmDeadline();
        answer_ = std::move(answer);
        keep_alive_ = keep_alive;
        head_.clear();
        appendHead(head_, answer_, server_.date.now(), connection);
        writer_.write(socket_, head_, answer_.body(),
                      [self = shared_from_this()](error_code ec) { self->onWrite(ec); });
    }

    void onWrite(error_code ec) {
        if (ec) return close();
        if (!keep_alive_) {
            error_code ignored;
            socket_.shutdown(tcp::socket::shutdown_send, ignored);
            return close();
        }
        answer_ = Answer();
        newRequest();
        read();
    }

    void newRequest() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(kHeaderSizeLimit));
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());  // no limit
        parser_->eager(true);
    }

    // Feeds the buffered bytes to the parser. The header deadline runs while a request's line
    // and headers are partly here: armed by its first bytes, disarmed once they are whole.
    Parsed parseBuffered() {
        while (buffer_.size() > 0) {
            error_code ec;
            const std::size_t used = parser_->put(buffer_.data(), ec);
            buffer_.consume(used);
            if (ec == http::error::need_more) {
                if (parser_->is_header_done()) {
                    disarmDeadline();  // reading a body has no time limit
                } else if (!deadline_armed_) {
                    armDeadline();  // the first bytes of a later request are here
                }
                return Parsed::Partial;
            }
            if (ec == http::error::header_limit) return Parsed::TooLarge;
            if (ec) return Parsed::Malformed;
            if (parser_->is_done()) return Parsed::Whole;
            if (used == 0) return Parsed::Partial;
        }
        return Parsed::Partial;
    }

    void answerRequest() {
        const auto& message = parser_->get();
        Request request;
        request.method = message.method_string();
        request.target = message.target();
        if (auto it = message.find(http::field::range); it != message.end()) request.range = it->value();
        request.has_if_range = message.find(http::field::if_range) != message.end();
        const bool keep_alive = message.keep_alive();
        const bool http10 = message.version() < 11;
        write(server_.answer(request), keep_alive, keep_alive ? (http10 ? "keep-alive" : "") : "close");
    }

    void armDeadline() {
        deadline_armed_ = true;
        deadline_ = Clock::now() + kHeaderReadLimit;
        server_.sweepSoon();
    }

    void disarmDeadline() { deadline_armed_ = false; }

    // Nothing is left pending, so the completion that calls this is the session's last owner.
    void close() {
        disarmDeadline();
        error_code ignored;
        socket_.close(ignored);
    }

    HttpServer::Impl& server_;
    Stream socket_;
    Writer& writer_;
    Clock::time_point deadline_;
    boost::beast::flat_buffer buffer_;
    std::optional<Parser> parser_;
    std::string head_;
    Answer answer_;
    bool keep_alive_ = false;
    bool deadline_armed_ = false;
    // Last, so that the session is whole for as long as the server can reach it.
    OpenConnection open_;
};

}  // namespace

void HttpServer::Impl::accept() {
    acceptor.async_accept([this](error_code ec, tcp::socket socket) {
        if (closed || !acceptor.is_open()) return;
        if (ec) {
            // Out of descriptors or a connection reset before acceptance: try again shortly
            // rather than spinning.
            accept_retry.expires_after(kAcceptRetryDelay);
            accept_retry.async_wait([this](error_code wait_ec) {
                if (!wait_ec) accept();
            });
            return;
        }
        error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        std::make_shared<Session<tcp::socket, SocketWriter>>(*this, std::move(socket), *writer)->start();
        accept();
    });
}

void HttpServer::Impl::sweepSoon() {
    if (sweeping) return;
    sweeping = true;
    sweeper.expires_after(kSweepPeriod);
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
    start(files, [&files](const Request& request) { return files.answer(request); });
}

void HttpServer::start(const FileServer& files, Handler answer) {
    if (impl_->serving.joinable() || impl_->closed) return;
    impl_->answer = std::move(answer);
    impl_->writer.emplace(files.root());
    impl_->accept();
    impl_->serving = std::thread([impl = impl_.get()] {
        SocketWriter::prepareServingThread();
        // A handler that throws (with the file server only an allocation failure can) costs its
        // connection, not the server: the session is let go as the exception leaves it.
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
    server.answer = [&files](const Request& request) { return files.answer(request); };
    GatherWriter writer;
    std::make_shared<Session<MemoryStream, GatherWriter>>(server, MemoryStream(server.io, chunks, written), writer)
        ->start();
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
