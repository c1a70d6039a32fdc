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

// --- the serving lock --------------------------------------------------------------------------
//
// An exclusive lock on a file in the user's own folder marks the one launcher that serves: it is
// taken after the port is listened on and held until the server closes (the system lets it go when
// the process ends, whatever way it ends). A second start that finds the port taken serves a window
// only when the lock is held, since only a launcher of this user can hold it.
//
// The file is opened for this user only and never handed to a child process. POSIX: created with
// mode 0600, never through a symbolic link, and taken only when it is a regular file owned by the
// effective user with no permission for group or others (anyone else who could open it could hold
// the lock); the lock is flock(2). Windows: the file inherits the security of its folder, in the
// user's profile, which other users cannot open; the lock is LockFileEx on its first byte.

// An open lock file that holds the lock. `native` is a descriptor on POSIX and a HANDLE on Windows.
struct LockFile {
    std::intptr_t native = -1;
};

enum class LockState {
    Free,     // nobody holds the lock
    Held,     // an open of the file elsewhere holds it
    Unknown,  // the file cannot be opened or checked
};

// Takes the lock of the file at `path` (created when missing; its folder must exist) without
// waiting. Empty, with `error` set, when the file cannot be opened or is not fit to be a lock
// (error: permission_denied), or when the lock is held elsewhere (error:
// resource_unavailable_try_again).
std::optional<LockFile> takeLock(const std::string& path, std::error_code& error);

// Lets the lock go and closes the file. Does nothing for a LockFile that holds nothing.
void releaseLock(LockFile& lock);

// Whether the lock of the file at `path` is held, without waiting: the file is opened (created
// when missing) and a shared lock is tried and let go at once. While that probe lasts, a
// takeLock elsewhere finds the lock held.
LockState probeLock(const std::string& path);

// Tells the user something that needs their attention, although the launcher has no window: on
// Windows a message box titled `title`, on POSIX a line on standard error. On Windows the text is
// also written to the standard error handle when the process was given one (a script or test that
// started it sees it there; started from the desktop it has none). Returns once the user has
// dismissed the message box, or at once where no message box can be shown.
void tellUser(std::string_view title, std::string_view text);

// Prepares the listening socket between creation and bind, so that the port stays a
// single-instance lock: no option is set that would let a second socket listen on the same
// address and port. POSIX: SO_REUSEADDR (only lets a new listener bind while connections of an
// earlier run sit in TIME_WAIT) and close-on-exec, never SO_REUSEPORT. Windows:
// SO_EXCLUSIVEADDRUSE and not inheritable.
std::error_code configureListenSocket(NativeSocket socket);

}  // namespace platform
