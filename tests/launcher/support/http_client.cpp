/*
 * Talks HTTP/1.1 to a server on the loopback interface over one TCP connection that the
 * constructor opens. Bytes go out raw through send, and read cuts one answer at a time off the
 * incoming stream. Whatever arrives beyond the current answer stays in pending_ for the next read,
 * so answers must be taken in the order of their requests. get joins the two steps, while
 * closedWithin and abort deal with how the connection ends.
 */
#include "http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

int connectTo(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

HttpClient::HttpClient(std::uint16_t port) : fd_(connectTo(port)) {}

HttpClient::~HttpClient() {
    if (fd_ >= 0) ::close(fd_);
}

bool HttpClient::send(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
        // SIGPIPE would end the whole test process. A short write only shortens the view, and the
        // loop sends the rest.
        ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::optional<Reply> HttpClient::read(std::chrono::milliseconds timeout, bool head_only) {
    const Clock::time_point until = Clock::now() + timeout;
    // Appends one more chunk to pending_. The wait is worked out afresh from the deadline on each
    // call, so a server that trickles bytes cannot stretch the total beyond timeout.
    auto fill = [&]() -> bool {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        char buffer[65536];
        ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        pending_.append(buffer, static_cast<std::size_t>(n));
        return true;
    };
    std::size_t end;
    while ((end = pending_.find("\r\n\r\n")) == std::string::npos) {
        if (!fill()) return std::nullopt;
    }
    Reply reply;
    // Keeping the first CRLF of the four-byte separator means that the last header line also has
    // an ending for the loop below to find.
    reply.head = pending_.substr(0, end + 2);
    std::size_t line_end = reply.head.find("\r\n");
    const std::string status_line = reply.head.substr(0, line_end);
    // "HTTP/1.1 200" has 12 characters: nine up to the space, then the three digits that substr(9,
    // 3) takes.
    if (status_line.size() < 12) return std::nullopt;
    reply.status = std::stoi(status_line.substr(9, 3));
    for (std::size_t at = line_end + 2; at < reply.head.size();) {
        std::size_t next = reply.head.find("\r\n", at);
        const std::string line = reply.head.substr(at, next - at);
        at = next + 2;
        std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        reply.headers[lower(line.substr(0, colon))] = value;
    }
    pending_.erase(0, end + 4);
    std::size_t length = 0;
    // An answer to HEAD may announce the length of a body that is not sent, so head_only leaves
    // length at 0 instead of waiting for it.
    if (!head_only && reply.headers.count("content-length")) length = std::stoul(reply.headers["content-length"]);
    while (pending_.size() < length) {
        if (!fill()) return std::nullopt;
    }
    reply.body = pending_.substr(0, length);
    pending_.erase(0, length);
    return reply;
}

std::optional<Reply> HttpClient::get(std::string_view target, std::string_view extra_headers) {
    std::string request = "GET ";
    request += target;
    request += " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    request += extra_headers;
    request += "\r\n";
    if (!send(request)) return std::nullopt;
    return read();
}

bool HttpClient::closedWithin(std::chrono::milliseconds timeout) {
    const Clock::time_point until = Clock::now() + timeout;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
        char buffer[4096];
        ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return true;
    }
}

void HttpClient::abort() {
    // Lingering for zero seconds makes close send a reset. fd_ is then set to -1 so that the
    // destructor does not close the descriptor number again.
    linger l{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd_);
    fd_ = -1;
}

bool accepting(std::uint16_t port) {
    int fd = connectTo(port);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace testing_support
