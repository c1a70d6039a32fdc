// What every fuzz target checks of an answer, and the small tree they serve.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fileserver.h"
#include "tree.h"

namespace fuzzcheck {

// Stops the run with `what` when `ok` is false: libFuzzer keeps the input as a crash.
void require(bool ok, const char* what);

// The tree the file server serves: a few files of different sizes (one empty, one binary, one
// with a space and a percent sign in its name) and a directory without an index page.
const launcher::Tree& servedTree();
// The served tree is the "web" directory of this one, which also holds a file beside it whose
// bytes must never appear in an answer.
const launcher::Tree& wholeTree();
const launcher::FileServer& fileServer();
// The text of the file outside the served tree.
std::string_view outsideSecret();

// A status and headers as they go on the wire, checked as a client would read them.
struct Head {
    unsigned status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    // The value of `name` (case-insensitive); "" and `found` false when absent.
    std::string value(std::string_view name, bool* found = nullptr) const;
};

// The status is one the server gives, header names are tokens, values hold no control character,
// Content-Length is there exactly once and is a number, and a redirect stays relative to the
// request (it cannot name another host or a path outside the tree).
void checkHead(const Head& head);

// The body against the tree: a 200 body is one file of the served tree, whole, or a directory
// listing; a 206 body is exactly the slice its Content-Range names, of a file of that size; a 416
// names the size of a served file; nothing of the file outside the tree shows. When
// `body_is_slice`, `body` must also point into the served file's own bytes at that place.
void checkBody(const Head& head, std::string_view body, bool body_is_slice);

// Head of an Answer of the file server, as appendHead would write it.
Head headOf(const launcher::Answer& answer);

}  // namespace fuzzcheck
