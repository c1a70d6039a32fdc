// The static file server: the answer to a request is a pure function of the request (method,
// target, Range and If-Range) and the tree. The HTTP session only carries it over a socket.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content_types.h"
#include "tree.h"

namespace launcher {

struct Request {
    std::string_view method;                // "GET", "HEAD", anything else
    std::string_view target;                // as on the request line: "/a/b?q" or "http://host/a/b?q"
    std::optional<std::string_view> range;  // the Range header, when present
    bool has_if_range = false;              // an If-Range header is present
};

struct Header {
    std::string_view name;
    std::string value;
};

struct Answer {
    unsigned status = 200;
    std::vector<Header> headers;  // Content-Length always among them, also for HEAD
    // The body is either a slice of the tree or text made for this answer.
    std::string_view slice;
    std::string generated;
    bool body_generated = false;

    std::string_view body() const { return body_generated ? std::string_view(generated) : slice; }
    // The value of header `name` (exact spelling), or nullptr.
    const std::string* header(std::string_view name) const;
};

class FileServer {
public:
    // Serves `root` (kept by reference: it must outlive the server).
    explicit FileServer(const Tree& root, ContentTypes types = ContentTypes());

    // GET and HEAD are served (HEAD with the headers of GET and no body); any other method gets
    // 405 with "Allow: GET, HEAD".
    Answer answer(const Request& request) const;

    // A plain-text error answer ("<status> <text>\n", nosniff), also used by the HTTP session
    // for requests it cannot parse.
    static Answer error(unsigned status, std::string_view text);

    const Tree& root() const { return root_; }

private:
    Answer serveFile(const Request& request, std::string_view path, const Tree::Node& file) const;
    Answer listDirectory(const Tree::Node& directory) const;

    const Tree& root_;
    ContentTypes types_;
};

// The status line's text for `status` ("Not Found" for 404).
std::string_view reasonPhrase(unsigned status);

// Appends the status line and headers of `answer`, then "Date" and "Connection" when given
// (non-empty), then the blank line that ends the head.
void appendHead(std::string& out, const Answer& answer, std::string_view date, std::string_view connection);

// The HTTP form of a time: "Sun, 06 Nov 1994 08:49:37 GMT".
std::string httpDate(std::chrono::system_clock::time_point when);

}  // namespace launcher
