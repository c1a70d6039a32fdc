// The HTTP server over real loopback sockets: keep-alive, bad input, deadlines, closing, and the
// port as a single-instance lock. Each test listens on a port of its own choosing (port 0).
#include "httpserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "support/http_client.h"

namespace {

using namespace std::chrono_literals;
using launcher::FileServer;
using launcher::HttpServer;
using launcher::Tree;
using testing_support::HttpClient;

// Large enough to leave the socket's buffer full while it is written; every byte different from
// its neighbours, so that a misplaced slice shows.
const std::string kBig = [] {
    std::string bytes(4 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
    return bytes;
}();
const Tree::Entry kEntries[] = {
    {"index.html", "home", false},
    {"app.js", "let a = 1;\n", false},
    {"big.bin", kBig, false},
};

class HttpServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code error;
        server_ = HttpServer::listen("127.0.0.1", 0, error);
        ASSERT_TRUE(server_) << error.message();
        server_->start(files_);
        port_ = server_->port();
    }

    const Tree tree_{kEntries};
    const FileServer files_{tree_};
    std::unique_ptr<HttpServer> server_;
    std::uint16_t port_ = 0;
};

TEST_F(HttpServerTest, KeepsConnectionsAliveAndAnswersInOrder) {
    HttpClient client(port_);
    ASSERT_TRUE(client.connected());
    for (int i = 0; i < 3; ++i) {
        auto reply = client.get("/app.js");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->body, "let a = 1;\n");
        EXPECT_EQ(reply->headers.count("connection"), 0u);
        EXPECT_EQ(reply->headers.count("date"), 1u);
    }
    // Pipelined: two requests in one write, two answers in order.
    ASSERT_TRUE(client.send("GET / HTTP/1.1\r\nHost: x\r\n\r\nHEAD /app.js HTTP/1.1\r\nHost: x\r\n\r\n"));
    auto first = client.read();
    auto second = client.read(10s, true);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->body, "home");
    EXPECT_EQ(second->headers["content-length"], "11");
    // A request with a body (ignored) keeps the connection in step.
    ASSERT_TRUE(client.send("GET /app.js HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"));
    EXPECT_EQ(client.read()->status, 200);
    ASSERT_TRUE(client.send("POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"));
    auto post = client.read();
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 405);
    EXPECT_EQ(post->headers["allow"], "GET, HEAD");
    EXPECT_EQ(client.get("/")->body, "home");
}

TEST_F(HttpServerTest, ClosesWhenTheClientAsks) {
    {
        HttpClient client(port_);
        auto reply = client.get("/", "Connection: close\r\n");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->headers["connection"], "close");
        EXPECT_TRUE(client.closedWithin(5s));
    }
    {
        HttpClient client(port_);
        ASSERT_TRUE(client.send("GET / HTTP/1.0\r\n\r\n"));
        auto reply = client.read();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->body, "home");
        EXPECT_TRUE(client.closedWithin(5s));
    }
    {
        HttpClient client(port_);
        ASSERT_TRUE(client.send("GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"));
        auto reply = client.read();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->headers["connection"], "keep-alive");
        EXPECT_EQ(client.get("/app.js")->status, 200);
    }
}

TEST_F(HttpServerTest, AnswersBadInputAndKeepsServingOthers) {
    const struct {
        const char* what;
        std::string request;
        int status;
    } cases[] = {
        {"malformed request line", "GET /app.js\r\n\r\n", 400},
        {"garbage", "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 400},
        {"bad version", "GET / HTTP/9\r\n\r\n", 400},
        {"space in target", "GET /a b HTTP/1.1\r\n\r\n", 400},
        {"header without colon", "GET / HTTP/1.1\r\nHost x\r\n\r\n", 400},
        {"bad content length", "GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"headers over the limit", "GET / HTTP/1.1\r\nX-Big: " + std::string(launcher::kHeaderSizeLimit, 'a') + "\r\n\r\n", 431},
        {"request line over the limit", "GET /" + std::string(launcher::kHeaderSizeLimit, 'a') + " HTTP/1.1\r\n\r\n", 431},
    };
    HttpClient bystander(port_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HttpClient client(port_);
        ASSERT_TRUE(client.send(c.request));
        auto reply = client.read();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status);
        EXPECT_EQ(reply->headers["connection"], "close");
        EXPECT_TRUE(client.closedWithin(5s));
        auto other = bystander.get("/app.js");
        ASSERT_TRUE(other);
        EXPECT_EQ(other->status, 200);
    }
    // An unknown method is a well-formed request: answered, and the connection stays.
    HttpClient client(port_);
    ASSERT_TRUE(client.send("BREW / HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(client.read()->status, 405);
    EXPECT_EQ(client.get("/")->status, 200);
}

TEST_F(HttpServerTest, SurvivesClientsThatVanishMidAnswer) {
    // Closed in an orderly way right after asking: the answer then meets a reset from a
    // half-closed connection, which must not end the server (no broken-pipe signal).
    for (int i = 0; i < 5; ++i) {
        HttpClient client(port_);
        ASSERT_TRUE(client.send("GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n"));
    }
    for (int i = 0; i < 5; ++i) {
        HttpClient client(port_);
        ASSERT_TRUE(client.send("GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n"));
        client.abort();  // reset while the 4 MiB answer is being written
    }
    HttpClient slow_reader(port_);
    ASSERT_TRUE(slow_reader.send("GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n"));  // never read
    HttpClient client(port_);
    auto reply = client.get("/big.bin");
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->body == kBig);
    auto part = client.get("/big.bin", "Range: bytes=1000001-3000000\r\n");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_TRUE(part->body == kBig.substr(1000001, 2000000));
    ASSERT_TRUE(client.send("HEAD /big.bin HTTP/1.1\r\nHost: x\r\n\r\n"));
    auto head = client.read(10s, true);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->headers["content-length"], std::to_string(kBig.size()));
    EXPECT_EQ(client.get("/app.js")->body, "let a = 1;\n");
}

TEST_F(HttpServerTest, LimitsTheHeaderReadTimeOnly) {
    using Clock = std::chrono::steady_clock;
    constexpr auto kLimit = launcher::kHeaderReadLimit;
    auto leftUntil = [](Clock::time_point when) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now());
    };
    EXPECT_EQ(kLimit, 5s);  // the described limit

    // A completed request, then silence: no idle limit between requests.
    HttpClient idle(port_);
    ASSERT_EQ(idle.get("/")->status, 200);

    // Three deadlines that start after `arming_began`, and by `arming_ended` or a moment later
    // (when the server reads the last bytes): silence from the acceptance, half a request line,
    // and a later request that stalls after its first bytes.
    const Clock::time_point arming_began = Clock::now();
    HttpClient silent(port_);
    HttpClient half(port_);
    ASSERT_TRUE(half.send("GET /app.js HT"));
    HttpClient stalled(port_);
    ASSERT_EQ(stalled.get("/")->status, 200);
    ASSERT_TRUE(stalled.send("GET /"));
    const Clock::time_point arming_ended = Clock::now();
    const struct {
        const char* name;
        HttpClient& client;
    } cut_off[] = {{"silent", silent}, {"half", half}, {"stalled", stalled}};

    // Meanwhile everyone else is served at once.
    for (int i = 0; i < 20; ++i) {
        HttpClient other(port_);
        auto reply = other.get("/app.js");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
    }

    // Still open a second before the limit: half is watched until then, the others looked at
    // then. That needs time left; a machine too slow for it fails here, not with an empty check.
    const Clock::time_point still_open_until = arming_began + kLimit - 1s;
    ASSERT_LT(Clock::now() + 100ms, still_open_until) << "too slow to see the connections before the limit";
    EXPECT_FALSE(half.closedWithin(leftUntil(still_open_until)));
    for (const auto& c : cut_off) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.client.closedWithin(20ms));
    }
    // Closed within a second after the limit.
    const Clock::time_point closed_by = arming_ended + kLimit + 1s;
    for (const auto& c : cut_off) {
        SCOPED_TRACE(c.name);
        // At least a short look, even when the time is up: a close by then is already waiting.
        EXPECT_TRUE(c.client.closedWithin(std::max<std::chrono::milliseconds>(leftUntil(closed_by), 20ms)));
    }
    // The idle connection outlived them all and still answers.
    auto reply = idle.get("/app.js");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
}

TEST_F(HttpServerTest, CloseEndsEveryConnectionAndTheListener) {
    HttpClient idle(port_);
    ASSERT_EQ(idle.get("/")->status, 200);
    HttpClient half(port_);
    ASSERT_TRUE(half.send("GET / HT"));
    HttpClient reader(port_);
    ASSERT_TRUE(reader.send("GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n"));  // answer not read

    auto closed = std::async(std::launch::async, [&] { server_->close(); });
    EXPECT_EQ(closed.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(idle.closedWithin(2s));
    EXPECT_TRUE(half.closedWithin(2s));
    EXPECT_TRUE(reader.closedWithin(2s));
    EXPECT_FALSE(testing_support::accepting(port_));
    server_->close();  // a second close does nothing
}

TEST_F(HttpServerTest, WaitsForQuietBeforeReturning) {
    auto client = std::make_unique<HttpClient>(port_);
    ASSERT_EQ(client->get("/")->status, 200);
    auto waited = std::async(std::launch::async, [&] { server_->waitUntilQuiet(200ms); });
    // An open connection, even an idle one, keeps the server busy.
    EXPECT_EQ(waited.wait_for(800ms), std::future_status::timeout);
    EXPECT_EQ(server_->openConnections(), 1u);
    client.reset();
    EXPECT_EQ(waited.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(server_->openConnections(), 0u);
}

TEST_F(HttpServerTest, ClosesWhileManyClientsAreBeingServed) {
    // Clients that keep asking on kept-alive connections, small answers and large ones, until the
    // server drops them; the close comes from this thread while the serving task is busy with them.
    constexpr int kClients = 6;
    std::atomic<int> answered{0};
    std::vector<std::thread> clients;
    std::vector<int> ended(kClients, 0);
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&, i] {
            HttpClient client(port_);
            const char* target = i % 2 == 0 ? "/app.js" : "/big.bin";
            while (auto reply = client.get(target)) {
                if (reply->status != 200) break;
                ++answered;
            }
            ended[i] = 1;
        });
    }
    while (answered < kClients * 2) std::this_thread::yield();
    EXPECT_GT(server_->openConnections(), 0u);
    server_->close();
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(std::count(ended.begin(), ended.end(), 1), kClients);
    EXPECT_FALSE(testing_support::accepting(port_));
}

// True once the server has had no open connection for a moment, within a generous bound. When
// it does not get there, the server is closed so that the wait ends.
bool becomesQuiet(HttpServer& server) {
    auto quiet = std::async(std::launch::async, [&] { server.waitUntilQuiet(50ms); });
    if (quiet.wait_for(10s) == std::future_status::ready) return true;
    server.close();
    return false;
}

TEST(FailingHandler, CostsOnlyItsConnectionAndLeavesTheServerQuiet) {
    const Tree tree{kEntries};
    const FileServer files(tree);
    std::error_code error;
    auto server = HttpServer::listen("127.0.0.1", 0, error);
    ASSERT_TRUE(server) << error.message();
    std::atomic<int> failed{0};
    server->start(files, [&](const launcher::Request& request) {
        if (request.target == "/fail") {
            ++failed;
            throw std::bad_alloc();
        }
        return files.answer(request);
    });

    const struct {
        const char* what;
        std::string requests;
        std::vector<std::string> bodies_before;  // answers that go out before the failure
    } cases[] = {
        {"a connection's first request", "GET /fail HTTP/1.1\r\nHost: x\r\n\r\n", {}},
        {"a kept-alive connection's later request",
         "GET /app.js HTTP/1.1\r\nHost: x\r\n\r\nGET /fail HTTP/1.1\r\nHost: x\r\n\r\n", {"let a = 1;\n"}},
        {"a request with another pipelined behind it",
         "GET /fail HTTP/1.1\r\nHost: x\r\n\r\nGET / HTTP/1.1\r\nHost: x\r\n\r\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int failed_before = failed;
        {
            HttpClient client(server->port());
            ASSERT_TRUE(client.send(c.requests));
            for (const std::string& body : c.bodies_before) {
                auto reply = client.read();
                ASSERT_TRUE(reply);
                EXPECT_EQ(reply->body, body);
            }
            // Closed without an answer: nothing more arrives before the end of the stream.
            EXPECT_FALSE(client.read(5s));
            EXPECT_TRUE(client.closedWithin(5s));
        }
        EXPECT_EQ(failed, failed_before + 1);
        // The failed connection no longer counts as open, so a wait for quiet ends.
        ASSERT_TRUE(becomesQuiet(*server));
        EXPECT_EQ(server->openConnections(), 0u);
        // The server serves on: a request whose headers come in two parts, with sweeps of the
        // header deadlines between them, which must meet live sessions only.
        HttpClient other(server->port());
        ASSERT_TRUE(other.send("GET /app"));
        EXPECT_FALSE(other.closedWithin(1s));
        ASSERT_TRUE(other.send(".js HTTP/1.1\r\nHost: x\r\n\r\n"));
        auto reply = other.read();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(server->openConnections(), 1u);
    }
}

// The session over an in-memory connection: the same answers however the client's bytes are cut.
TEST(InMemorySession, AnswersAlikeHoweverTheBytesArriveCut) {
    const Tree tree{kEntries};
    const FileServer files(tree);
    const std::string requests =
        "GET /app.js HTTP/1.1\r\nHost: x\r\n\r\n"
        "HEAD / HTTP/1.1\r\nHost: x\r\n\r\n"
        "GET /big.bin HTTP/1.1\r\nRange: bytes=10-19\r\nContent-Length: 3\r\n\r\nabc"
        "GET /%zz HTTP/1.1\r\n\r\n"
        "GET / HTTP/1.0\r\n\r\n"
        "GET /app.js HTTP/1.1\r\n\r\n";  // after a close: never answered
    // The Date header is the only part that may change between runs.
    auto withoutDates = [](std::string text) {
        for (std::size_t at; (at = text.find("Date: ")) != std::string::npos;) text.erase(at, text.find("\r\n", at) + 2 - at);
        return text;
    };
    const std::string whole = withoutDates(launcher::serveInMemory(files, {requests}));
    const std::string expected =
        "HTTP/1.1 200 OK\r\nAccept-Ranges: bytes\r\nContent-Type: text/javascript; charset=utf-8\r\n"
        "Content-Length: 11\r\n\r\nlet a = 1;\n"
        "HTTP/1.1 200 OK\r\nAccept-Ranges: bytes\r\nContent-Type: text/html; charset=utf-8\r\n"
        "Content-Length: 4\r\n\r\n"
        "HTTP/1.1 206 Partial Content\r\nAccept-Ranges: bytes\r\nContent-Type: application/octet-stream\r\n"
        "Content-Range: bytes 10-19/4194304\r\nContent-Length: 10\r\n\r\n" + kBig.substr(10, 10) +
        "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\nX-Content-Type-Options: nosniff\r\n"
        "Content-Length: 16\r\n\r\n400 bad request\n"
        "HTTP/1.1 200 OK\r\nAccept-Ranges: bytes\r\nContent-Type: text/html; charset=utf-8\r\n"
        "Content-Length: 4\r\nConnection: close\r\n\r\nhome";
    EXPECT_EQ(whole, expected);

    for (std::size_t cut : {1u, 2u, 7u, 100u}) {
        SCOPED_TRACE("chunks of " + std::to_string(cut));
        std::vector<std::string_view> chunks;
        for (std::size_t at = 0; at < requests.size(); at += cut) chunks.push_back(std::string_view(requests).substr(at, cut));
        EXPECT_EQ(withoutDates(launcher::serveInMemory(files, chunks)), expected);
    }
}

TEST(Listener, ThePortIsASingleInstanceLock) {
    const Tree tree;
    const FileServer files(tree);
    std::error_code error;
    auto first = HttpServer::listen("127.0.0.1", 0, error);
    ASSERT_TRUE(first);
    const std::uint16_t port = first->port();
    first->start(files);

    auto second = HttpServer::listen("127.0.0.1", port, error);
    EXPECT_FALSE(second);
    EXPECT_TRUE(error);

    // Connections closed by the server leave it in TIME_WAIT; listening again must still work.
    {
        HttpClient client(port);
        ASSERT_TRUE(client.get("/"));
        first->close();
        EXPECT_TRUE(client.closedWithin(2s));
    }
    first.reset();
    auto again = HttpServer::listen("127.0.0.1", port, error);
    EXPECT_TRUE(again) << error.message();
}

}  // namespace
