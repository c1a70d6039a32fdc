#include "fileserver.h"

#include "byterange.h"
#include "urlpath.h"

namespace launcher {
namespace {

constexpr std::string_view kIndexPage = "index.html";
constexpr std::string_view kSlashIndexPage = "/index.html";

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// A redirect to `location`, relative to the request's own URL, keeping its query.
Resolved redirect(std::string location, std::string_view query) {
    if (!query.empty()) {
        location += '?';
        location += query;
    }
    Resolved r;
    r.kind = Resolved::Kind::Redirect;
    r.location = std::move(location);
    return r;
}

Resolved resolvedAs(Resolved::Kind kind, const Tree::Node* node = nullptr, std::string path = {}) {
    Resolved r;
    r.kind = kind;
    r.node = node;
    r.path = std::move(path);
    return r;
}

void setBody(Answer& a, std::string text) {
    a.headers.push_back({"Content-Length", std::to_string(text.size())});
    a.generated = std::move(text);
    a.body_generated = true;
}

// The path of the request target (origin form, or the path of the absolute form), and its query.
// False for a target that no request line can carry: one without a path, or with a space or a
// control character, which would otherwise reach the Location header of a redirect.
bool splitTarget(std::string_view target, std::string_view& path, std::string_view& query) {
    for (char c : target) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    }
    std::size_t question = target.find('?');
    path = target.substr(0, question);
    query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
    if (std::size_t scheme = path.find("://"); scheme != std::string_view::npos && path.front() != '/') {
        std::size_t slash = path.find('/', scheme + 3);
        path = slash == std::string_view::npos ? std::string_view("/") : path.substr(slash);
    }
    return !path.empty() && path.front() == '/';
}

}  // namespace

const std::string* Answer::header(std::string_view name) const {
    for (const Header& h : headers) {
        if (h.name == name) return &h.value;
    }
    return nullptr;
}

FileServer::FileServer(const Tree& root, ContentTypes types) : root_(root), types_(std::move(types)) {}

Answer FileServer::error(unsigned status, std::string_view text) {
    Answer a;
    a.status = status;
    a.headers.push_back({"Content-Type", "text/plain; charset=utf-8"});
    a.headers.push_back({"X-Content-Type-Options", "nosniff"});
    std::string body = std::to_string(status);
    body += ' ';
    body += text;
    body += '\n';
    setBody(a, std::move(body));
    return a;
}

Answer FileServer::answer(const Request& request) const {
    const bool head = request.method == "HEAD";
    if (!head && request.method != "GET") {
        Answer a = error(405, "method not allowed");
        a.headers.push_back({"Allow", "GET, HEAD"});
        return a;
    }
    Resolved resolved = resolve(request.target);
    Answer a;
    switch (resolved.kind) {
        case Resolved::Kind::BadRequest: a = error(400, "bad request"); break;
        case Resolved::Kind::NotFound: a = error(404, "page not found"); break;
        case Resolved::Kind::Redirect:
            a.status = 301;
            a.headers.push_back({"Location", std::move(resolved.location)});
            a.headers.push_back({"Content-Length", "0"});
            break;
        case Resolved::Kind::File: a = serveFile(request, resolved.path, *resolved.node); break;
        case Resolved::Kind::Listing: a = listDirectory(*resolved.node); break;
    }
    if (head) {
        // The headers of GET, Content-Length among them, without the body.
        a.slice = {};
        a.generated.clear();
        a.body_generated = false;
    }
    return a;
}

Resolved FileServer::resolve(std::string_view target) const {
    std::string_view raw_path;
    std::string_view query;
    if (!splitTarget(target, raw_path, query)) return resolvedAs(Resolved::Kind::BadRequest);
    std::optional<std::string> decoded = urlpath::percentDecode(raw_path);
    if (!decoded) return resolvedAs(Resolved::Kind::BadRequest);

    // The index page has one name only, its directory's: the request goes there instead.
    if (endsWith(*decoded, kSlashIndexPage)) return redirect("./", query);

    std::string path = urlpath::clean(*decoded);
    const Tree::Node* node = root_.find(path);
    if (!node) return resolvedAs(Resolved::Kind::NotFound);

    const bool trailing_slash = decoded->back() == '/';
    if (node->is_directory) {
        if (!trailing_slash) {
            // Named by the cleaned path: a raw last segment may be a dot segment ("/assets/.").
            const std::string_view name = urlpath::lastSegment(path);
            std::string location = name.empty() ? std::string(".") : urlpath::escapeSegment(name);
            location += '/';
            return redirect(std::move(location), query);
        }
        std::string index_path = path;
        index_path += path.empty() ? kIndexPage : kSlashIndexPage;
        if (const Tree::Node* index = root_.find(index_path); index && !index->is_directory) {
            return resolvedAs(Resolved::Kind::File, index, std::move(index_path));
        }
        return resolvedAs(Resolved::Kind::Listing, node);
    }
    if (trailing_slash) {
        std::string location = "../";
        location += urlpath::escapeSegment(urlpath::lastSegment(path));
        return redirect(std::move(location), query);
    }
    return resolvedAs(Resolved::Kind::File, node, std::move(path));
}

Answer FileServer::serveFile(const Request& request, std::string_view path, const Tree::Node& file) const {
    const std::string_view bytes = file.bytes;
    const std::uint64_t size = bytes.size();

    byterange::Parsed ranges;
    // Without validators an If-Range can never match, so it always asks for the whole file.
    if (request.range && !request.has_if_range) ranges = byterange::parse(*request.range, size);

    Answer a;
    if (ranges.kind == byterange::Parsed::Kind::Unsatisfiable) {
        a = error(416, "range not satisfiable");
        a.headers.push_back({"Accept-Ranges", "bytes"});
        a.headers.push_back({"Content-Range", "bytes */" + std::to_string(size)});
        return a;
    }
    a.headers.push_back({"Accept-Ranges", "bytes"});
    a.headers.push_back({"Content-Type", std::string(types_.forName(path))});
    // One range gets a partial answer; several get the whole file, which is always allowed and
    // never larger than the ranges would be with their multipart framing.
    if (ranges.kind == byterange::Parsed::Kind::Ranges && ranges.ranges.size() == 1) {
        const byterange::Range& r = ranges.ranges.front();
        a.status = 206;
        std::string content_range = "bytes ";
        content_range += std::to_string(r.first);
        content_range += '-';
        content_range += std::to_string(r.last);
        content_range += '/';
        content_range += std::to_string(size);
        a.headers.push_back({"Content-Range", std::move(content_range)});
        a.slice = bytes.substr(r.first, r.length());
    } else {
        a.slice = bytes;
    }
    a.headers.push_back({"Content-Length", std::to_string(a.slice.size())});
    return a;
}

Answer FileServer::listDirectory(const Tree::Node& directory) const {
    std::string body = "<!doctype html>\n<meta name=\"viewport\" content=\"width=device-width\">\n<pre>\n";
    for (const Tree::Child& child : directory.children) {
        std::string name = child.name;
        std::string href = urlpath::escapeSegment(child.name);
        if (child.is_directory) {
            name += '/';
            href += '/';
        }
        body += "<a href=\"";
        body += href;
        body += "\">";
        body += urlpath::escapeHtml(name);
        body += "</a>\n";
    }
    body += "</pre>\n";
    Answer a;
    a.headers.push_back({"Content-Type", "text/html; charset=utf-8"});
    setBody(a, std::move(body));
    return a;
}

}  // namespace launcher
