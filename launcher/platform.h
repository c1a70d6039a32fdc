// The launcher's window onto the operating system: free functions, one implementation file per
// platform (platform_posix.cpp, platform_win32.cpp), chosen by the build.
//
// Every operation reports failure as a value (an empty optional, false, or an error_code); none
// throws for an operating-system error. Callers decide what to drop.
//
// Strings are UTF-8 on every platform; the Windows side converts at the system boundary.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

// A program and its arguments, not including the program itself as argv[0].
struct Command {
    std::string program;
    std::vector<std::string> args;

    friend bool operator==(const Command&, const Command&) = default;
};

// A started child process. `native` is a pid on POSIX and a process HANDLE on Windows.
struct Process {
    std::intptr_t native = -1;
};

#ifdef _WIN32
using NativeSocket = std::uintptr_t;  // SOCKET
#else
using NativeSocket = int;
#endif

// The value of the environment variable `name`, or "" when it is not set: unset and empty are
// treated alike.
std::string getEnv(std::string_view name);

// True when something (a file, a directory, anything) exists at `path`. A relative path is taken
// against the working directory. Nothing checks that the thing can be run or read.
bool pathExists(const std::string& path);

// Creates `path` and every missing parent, with permission bits 0755 where the system has them.
// Succeeds (empty error_code) when the directory exists afterwards, also when it existed before.
std::error_code createDirectories(const std::string& path);

// Joins path components with the platform's separator: empty components are skipped and the
// result is normalised (on Windows forward slashes become backslashes; on both, repeated
// separators are removed and "." and ".." segments resolved). All components empty gives "".
std::string joinPath(const std::vector<std::string_view>& components);

// The full path of the program `name` (a bare name, no separator) found through the executable
// search path PATH only: never the working directory, and on POSIX never an empty or relative
// PATH entry, since those mean the working directory. On Windows the extensions of PATHEXT are
// tried. Empty optional when nothing is found or `name` is not a bare name.
std::optional<std::string> findProgram(std::string_view name);

// Starts `command` with the launcher's environment and working directory. The child's standard
// input, output and error are the null device, and it inherits no other descriptor or handle of
// the launcher (in particular not the listening socket, so the port is free once the launcher
// exits even while the browser lives on). A bare program name is resolved with findProgram; a
// name with a separator is used as it is (a relative one against the working directory). Empty
// optional when the process could not be started; the launcher never stops it later.
std::optional<Process> startProcess(const Command& command);

// Waits until `process` has ended and releases it. Returns at once for a process that has already
// ended; an error when the process cannot be waited for.
std::error_code waitProcess(Process process);

// True when the process runs with the effective user id of root (POSIX). Always false on
// Windows, where an administrator is no such special case for the programs the launcher starts.
bool effectiveUserIsRoot();

// Sleeps for `duration`.
void pause(std::chrono::milliseconds duration);

// Content types that the system registers for the given extensions ("." followed by the
// extension in lower case), as the system gives them; extensions without a registration, or with
// one that a header cannot carry (a line break, a non-ASCII character), are absent. Read once per
// call; the caller reads once per process. Always empty on POSIX.
std::map<std::string, std::string> systemContentTypes(const std::vector<std::string>& extensions);

// Prepares the listening socket between creation and bind, so that the port stays a
// single-instance lock: no option is set that would let a second socket listen on the same
// address and port. POSIX: SO_REUSEADDR (only lets a new listener bind while connections of an
// earlier run sit in TIME_WAIT) and close-on-exec, never SO_REUSEPORT. Windows:
// SO_EXCLUSIVEADDRUSE and not inheritable.
std::error_code configureListenSocket(NativeSocket socket);

}  // namespace platform
