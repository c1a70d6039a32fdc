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
#include <unordered_set>

#include "httpserver.h"
#include "platform.h"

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

class Session;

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
    std::unordered_set<Session*> sessions;  // serving task only

    // Open connections, for waitUntilQuiet; shared with the main task.
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::size_t open = 0;
    Clock::time_point idle_since = Clock::now();
    bool shut = false;

    void accept();
    void closeAll();
    void connectionOpened();
    void connectionClosed();
};

namespace {

// One connection: read a request, answer it, and again while the client keeps the connection.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(HttpServer::Impl& server, tcp::socket socket)
        : server_(server), socket_(std::move(socket)), deadline_(server.io) {}

    void start() {
        server_.sessions.insert(this);
        server_.connectionOpened();
        // The first request's time counts from the acceptance.
        armDeadline();
        beginRequest();
    }

    // The server closes: end at once. The pending operation completes with an error and ends
    // the session.
    void abort() {
        error_code ignored;
        socket_.close(ignored);
        deadline_.cancel();
    }

private:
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
        std::array<asio::const_buffer, 2> buffers{asio::buffer(head_), asio::buffer(body.data(), body.size())};
        asio::async_write(socket_, buffers, [self = shared_from_this(), keep_alive](error_code ec, std::size_t) {
            self->onWritten(ec, keep_alive);
        });
    }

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
        const unsigned generation = ++deadline_generation_;
        deadline_.expires_after(kHeaderReadLimit);
        deadline_.async_wait([self = shared_from_this(), generation](error_code ec) {
            if (!ec && self->deadline_armed_ && generation == self->deadline_generation_) {
                // Too slow: the connection is closed without an answer; the pending read fails.
                error_code ignored;
                self->socket_.close(ignored);
            }
        });
    }

    void disarmDeadline() {
        if (!deadline_armed_) return;
        deadline_armed_ = false;
        deadline_.cancel();
    }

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
    tcp::socket socket_;
    asio::steady_timer deadline_;
    boost::beast::flat_buffer buffer_;
    std::optional<Parser> parser_;
    std::string head_;
    Answer answer_;
    bool deadline_armed_ = false;
    unsigned deadline_generation_ = 0;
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
        std::make_shared<Session>(*this, std::move(socket))->start();
        accept();
    });
}

void HttpServer::Impl::closeAll() {
    error_code ignored;
    acceptor.close(ignored);
    accept_retry.cancel();
    const std::vector<Session*> open_sessions(sessions.begin(), sessions.end());
    for (Session* session : open_sessions) session->abort();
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
    impl_->accept();
    impl_->serving = std::thread([impl = impl_.get()] {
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

std::size_t HttpServer::openConnections() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->open;
}

}  // namespace launcher
