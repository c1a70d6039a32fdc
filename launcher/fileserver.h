// The static file server: the answer to a request is a pure function of the request (method,
// target, Range and If-Range) and the tree. The HTTP session only carries it over a socket.
#pragma once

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

// Where a request target leads, before any method or header is looked at.
struct Resolved {
    enum class Kind {
        BadRequest,  // no path, a space or control character, or a malformed escape
        Redirect,    // to `location`
        NotFound,
        File,        // `node`, at tree path `path`
        Listing,     // of the directory `node`, which has no index page
    };
    Kind kind = Kind::NotFound;
    std::string location;  // relative to the request's URL, with its query
    std::string path;
    const Tree::Node* node = nullptr;
};

class FileServer {
public:
    // Serves `root` (kept by reference: it must outlive the server).
    explicit FileServer(const Tree& root, ContentTypes types = ContentTypes());

    // GET and HEAD are served (HEAD with the headers of GET and no body); any other method gets
    // 405 with "Allow: GET, HEAD".
    Answer answer(const Request& request) const;

    // Where `target` (as on the request line) leads in the tree: the request goes to a
    // directory's own name with a trailing slash, to a file's without one, and to the directory
    // of an index page instead of the page's name.
    Resolved resolve(std::string_view target) const;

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

}  // namespace launcher
