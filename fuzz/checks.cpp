#include "checks.h"

#include <cstdio>
#include <cstdlib>

namespace fuzzcheck {
namespace {

// Every file a different size, so that a Content-Range's total names one file.
const std::string kBinary = [] {
    std::string bytes(300, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 37 + 11) % 256);
    return bytes;
}();
constexpr std::string_view kSecret = "outside-the-tree: never served\n";

const launcher::Tree::Entry kEntries[] = {
    {"web/index.html", "<!doctype html><title>shop</title>\n", false},
    {"web/app.js", "let total = 0;\n", false},
    {"web/empty.txt", "", false},
    {"web/data.bin", kBinary, false},
    {"web/img/logo.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", false},
    {"web/img/a b%.txt", "odd name", false},
    {"web/docs", "", true},
    {"secret.txt", kSecret, false},
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool isTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Digits only, at least one, no leading zero unless "0", and no overflow.
bool parseNumber(std::string_view s, std::uint64_t& out) {
    if (s.empty() || s.size() > 19 || (s.size() > 1 && s[0] == '0')) return false;
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

// The served file of exactly `size` bytes, or nullptr.
const launcher::Tree::Node* fileOfSize(std::uint64_t size) {
    for (const std::string& path : servedTree().filePaths()) {
        const launcher::Tree::Node* node = servedTree().find(path);
        if (node->bytes.size() == size) return node;
    }
    return nullptr;
}

bool within(std::string_view part, std::string_view whole) {
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

}  // namespace

void require(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

const launcher::Tree& wholeTree() {
    static const launcher::Tree tree{kEntries};
    return tree;
}

const launcher::Tree& servedTree() {
    static const launcher::Tree tree = wholeTree().subtree("web");
    return tree;
}

const launcher::FileServer& fileServer() {
    static const launcher::FileServer server{servedTree()};
    return server;
}

std::string_view outsideSecret() { return kSecret; }

std::string Head::value(std::string_view name, bool* found) const {
    for (const auto& [n, v] : headers) {
        if (equalsIgnoreCase(n, name)) {
            if (found) *found = true;
            return v;
        }
    }
    if (found) *found = false;
    return {};
}

Head headOf(const launcher::Answer& answer) {
    Head head;
    head.status = answer.status;
    for (const launcher::Header& h : answer.headers) head.headers.emplace_back(std::string(h.name), h.value);
    return head;
}

void checkHead(const Head& head) {
    static constexpr unsigned kStatuses[] = {200, 206, 301, 400, 404, 405, 416, 431};
    bool known = false;
    for (unsigned s : kStatuses) known = known || s == head.status;
    require(known, "a status the server does not give");

    std::size_t lengths = 0;
    for (const auto& [name, value] : head.headers) {
        require(!name.empty(), "an empty header name");
        for (char c : name) require(isTokenChar(c), "a header name that is not a token");
        for (char c : value) {
            const auto u = static_cast<unsigned char>(c);
            require((u >= 0x20 && u != 0x7f) || u == '\t', "a control character in a header value");
        }
        if (equalsIgnoreCase(name, "content-length")) ++lengths;
    }
    require(lengths == 1, "Content-Length not there exactly once");
    std::uint64_t length = 0;
    require(parseNumber(head.value("content-length"), length), "Content-Length is not a number");

    if (head.status == 301) {
        bool found = false;
        const std::string location = head.value("location", &found);
        require(found, "a redirect without Location");
        const std::string_view path = std::string_view(location).substr(0, location.find('?'));
        // "./", "<segment>/" or "../<segment>": one escaped segment, relative to the request.
        require(path.empty() || path.front() != '/', "a redirect to an absolute path");
        std::string_view rest = path;
        if (rest == "./") rest = {};
        if (rest.substr(0, 3) == "../") rest.remove_prefix(3);
        if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
        for (char c : rest) {
            const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                    c == '-' || c == '.' || c == '_' || c == '~' || c == '%';
            require(unreserved, "a redirect whose segment is not escaped");
        }
        require(rest != "." && rest != "..", "a redirect to a dot segment");
    }
}

void checkBody(const Head& head, std::string_view body, bool body_is_slice) {
    require(body.find(outsideSecret()) == std::string_view::npos, "bytes from outside the tree");
    const std::string_view secret_bytes = wholeTree().find("secret.txt")->bytes;
    require(!body_is_slice || body.empty() || !within(body, secret_bytes), "a slice of a file outside the tree");

    std::uint64_t length = 0;
    parseNumber(head.value("content-length"), length);
    require(length == body.size(), "Content-Length differs from the body");

    if (head.status == 200) {
        if (head.value("content-type") == "text/html; charset=utf-8" &&
            body.substr(0, 16) == "<!doctype html>\n" && !body_is_slice) {
            require(body.find("secret") == std::string_view::npos, "a listing names a file outside the tree");
            return;  // a directory listing
        }
        const launcher::Tree::Node* file = fileOfSize(body.size());
        require(file && file->bytes == body, "a 200 body that is not a file of the tree");
        require(!body_is_slice || body.data() == file->bytes.data(), "a 200 body that is not the file's own bytes");
        return;
    }
    if (head.status == 206) {
        // "bytes <first>-<last>/<size>"
        const std::string range = head.value("content-range");
        require(range.rfind("bytes ", 0) == 0, "a 206 without a bytes Content-Range");
        const std::size_t dash = range.find('-', 6);
        const std::size_t slash = range.find('/', 6);
        require(dash != std::string::npos && slash != std::string::npos && dash < slash, "a malformed Content-Range");
        std::uint64_t first = 0, last = 0, size = 0;
        require(parseNumber(std::string_view(range).substr(6, dash - 6), first) &&
                    parseNumber(std::string_view(range).substr(dash + 1, slash - dash - 1), last) &&
                    parseNumber(std::string_view(range).substr(slash + 1), size),
                "a Content-Range with a bad number");
        require(first <= last && last < size, "a Content-Range outside its file");
        require(body.size() == last - first + 1, "a 206 body of another length than its range");
        const launcher::Tree::Node* file = fileOfSize(size);
        require(file != nullptr, "a Content-Range naming a size no file has");
        require(file->bytes.substr(first, body.size()) == body, "a 206 body that is not its slice");
        require(!body_is_slice || body.data() == file->bytes.data() + first, "a 206 body from elsewhere");
        return;
    }
    if (head.status == 416) {
        const std::string range = head.value("content-range");
        require(range.rfind("bytes */", 0) == 0, "a 416 without bytes */size");
        std::uint64_t size = 0;
        require(parseNumber(std::string_view(range).substr(8), size) && fileOfSize(size) != nullptr && size > 0,
                "a 416 naming a size no file has");
    }
    require(!body_is_slice || body.empty(), "an error answer carrying file bytes");
}

}  // namespace fuzzcheck
