// POSIX side of the platform layer.
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "paths.h"
#include "platform.h"

extern char** environ;

namespace platform {
namespace {

std::error_code lastError() { return {errno, std::system_category()}; }

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Opens the lock file at `path` for this user only (see platform.h); -1 with `error` set when it
// cannot be opened or is not fit to be a lock.
int openLockFile(const std::string& path, std::error_code& error) {
    if (path.empty()) {
        error = std::make_error_code(std::errc::invalid_argument);
        return -1;
    }
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = lastError();
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = lastError();
        ::close(fd);
        return -1;
    }
    // Another user who can open the file can hold its lock, and so pass for the serving launcher.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        error = std::make_error_code(std::errc::permission_denied);
        ::close(fd);
        return -1;
    }
    error.clear();
    return fd;
}

// flock without waiting; EINTR is tried again.
int flockNow(int fd, int operation) {
    int result = 0;
    do {
        result = ::flock(fd, operation | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result;
}

}  // namespace

std::string getEnv(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    return value ? std::string(value) : std::string();
}

bool pathExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

std::error_code createDirectories(const std::string& path) {
    if (path.empty()) return std::make_error_code(std::errc::invalid_argument);
    // Every prefix that ends before a separator, then the whole path.
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        const std::string prefix = path.substr(0, i);
        if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return lastError();
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return lastError();
    if (!S_ISDIR(st.st_mode)) return std::make_error_code(std::errc::not_a_directory);
    return {};
}

std::string joinPath(const std::vector<std::string_view>& components) {
    return paths::joinPosix(components);
}

std::optional<std::string> findProgram(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..") {
        return std::nullopt;
    }
    const std::string search = getEnv("PATH");
    std::size_t start = 0;
    while (start <= search.size()) {
        std::size_t end = search.find(':', start);
        if (end == std::string::npos) end = search.size();
        std::string_view dir = std::string_view(search).substr(start, end - start);
        start = end + 1;
        // Empty and relative entries name the working directory: never searched.
        if (dir.empty() || dir.front() != '/') continue;
        std::string candidate = paths::joinPosix({dir, name});
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<Process> startProcess(const Command& command) {
    std::string program = command.program;
    if (program.find('/') == std::string::npos) {
        std::optional<std::string> found = findProgram(program);
        if (!found) return std::nullopt;
        program = std::move(*found);
    }

    std::vector<char*> argv;
    argv.push_back(program.data());
    std::vector<std::string> args = command.args;  // posix_spawn wants mutable strings
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
    bool ok = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
              posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
              posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0) == 0 &&
              // Nothing else goes to the child: an inherited listening socket would keep the
              // port taken for as long as the browser runs.
              posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
    pid_t pid = -1;
    if (ok) ok = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!ok) return std::nullopt;
    return Process{pid};
}

std::error_code waitProcess(Process process) {
    if (process.native <= 0) return std::make_error_code(std::errc::no_such_process);
    int status = 0;
    while (::waitpid(static_cast<pid_t>(process.native), &status, 0) < 0) {
        if (errno != EINTR) return lastError();
    }
    return {};
}

bool effectiveUserIsRoot() { return ::geteuid() == 0; }

void pause(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

std::map<std::string, std::string> systemContentTypes(const std::vector<std::string>&) { return {}; }

std::optional<LockFile> takeLock(const std::string& path, std::error_code& error) {
    const int fd = openLockFile(path, error);
    if (fd < 0) return std::nullopt;
    if (flockNow(fd, LOCK_EX) != 0) {
        error = errno == EWOULDBLOCK ? std::make_error_code(std::errc::resource_unavailable_try_again) : lastError();
        ::close(fd);
        return std::nullopt;
    }
    return LockFile{fd};
}

void releaseLock(LockFile& lock) {
    if (lock.native < 0) return;
    const int fd = static_cast<int>(lock.native);
    lock.native = -1;
    (void)flockNow(fd, LOCK_UN);
    ::close(fd);
}

LockState probeLock(const std::string& path) {
    std::error_code error;
    const int fd = openLockFile(path, error);
    if (fd < 0) return LockState::Unknown;
    LockState state = LockState::Free;
    if (flockNow(fd, LOCK_SH) != 0) {
        state = errno == EWOULDBLOCK ? LockState::Held : LockState::Unknown;
    } else {
        (void)flockNow(fd, LOCK_UN);
    }
    ::close(fd);
    return state;
}

void tellUser(std::string_view title, std::string_view text) {
    std::string line(title);
    line += ": ";
    line += text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::error_code configureListenSocket(NativeSocket socket) {
    int on = 1;
    if (::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return lastError();
    int flags = ::fcntl(socket, F_GETFD);
    if (flags < 0 || ::fcntl(socket, F_SETFD, flags | FD_CLOEXEC) != 0) return lastError();
    return {};
}

}  // namespace platform
