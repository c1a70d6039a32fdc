// A small blocking HTTP client over POSIX sockets for tests: raw bytes out, one answer at a time
// in, and a way to see whether the server closed the connection.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

struct Reply {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string head;  // status line and headers as received
};

class HttpClient {
public:
    // Connects to 127.0.0.1:`port`; connected() tells whether that worked.
    explicit HttpClient(std::uint16_t port);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool send(std::string_view bytes);
    // Reads one answer (Content-Length framed; `head_only` for an answer to HEAD). Empty when
    // the connection ends first or nothing complete arrives within `timeout`.
    std::optional<Reply> read(std::chrono::milliseconds timeout = std::chrono::seconds(10), bool head_only = false);
    // A whole request and its answer.
    std::optional<Reply> get(std::string_view target, std::string_view extra_headers = "");
    // True once the server has closed the connection (end of stream or reset), waiting up to
    // `timeout`; false if it is still open then. Data that arrives meanwhile is dropped.
    bool closedWithin(std::chrono::milliseconds timeout);
    // Reset instead of an orderly close.
    void abort();

private:
    int fd_ = -1;
    std::string pending_;
};

// True when something accepts connections on 127.0.0.1:`port`.
bool accepting(std::uint16_t port);

}  // namespace testing_support
