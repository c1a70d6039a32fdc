// Path joining by the rules of each platform, as pure functions so that both can be tested on any
// machine. platform::joinPath picks the one of the platform it runs on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace paths {

// Cleans a path segment by segment, `sep` being its only separator: empty and "." segments are
// dropped and ".." removes the segment before it. A `rooted` path never climbs above its root (a
// ".." with nothing before it is dropped); a relative one keeps such ".." segments. The kept
// segments are joined with `sep`, without a leading or trailing one.
std::string cleanSegments(std::string_view path, char sep, bool rooted);

// Joins with a backslash, skipping empty components, then normalises: forward slashes become
// backslashes, repeated separators are removed, "." and ".." are resolved. A drive ("C:") or a
// UNC share ("\\host\share") at the start is kept as it is; ".." never climbs above it or above
// the root. A relative result keeps leading ".." segments. All components empty gives "".
std::string joinWindows(const std::vector<std::string_view>& components);

// The same with a forward slash and POSIX rules: a leading "/" makes the result absolute;
// backslashes are ordinary characters.
std::string joinPosix(const std::vector<std::string_view>& components);

}  // namespace paths
