// Request paths: decoding, cleaning and escaping for the file server.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace urlpath {

// Decodes each "%XX" once. Empty optional for a malformed escape ("%", "%4", "%zz") and for a
// decoded NUL byte, which no name can hold. "+" is an ordinary character in a path.
std::optional<std::string> percentDecode(std::string_view path);

// The tree path named by a decoded request path, cleaned segment by segment: empty and "."
// segments dropped, ".." removes the previous segment and never climbs above the root. The
// result has no leading or trailing slash; "" is the root. Backslashes are ordinary characters.
std::string clean(std::string_view decoded);

// The last segment of a decoded path, trailing slashes ignored ("/a/b/" gives "b"); "" for "/".
std::string_view lastSegment(std::string_view decoded);

// Percent-encodes every byte except letters, digits and "-._~", for a relative URL that holds
// one path segment (a redirect target or a listing link).
std::string escapeSegment(std::string_view segment);

// Escapes & < > " ' for HTML text and attribute values.
std::string escapeHtml(std::string_view text);

}  // namespace urlpath
