// A stand-in for the browser in lifecycle tests, planted where the launcher looks for one (as
// msedge.exe under a fake program folder, or as xdg-open on a fake PATH).
//
// Each start records, in the directory $FAKE_BROWSER_DIR:
//   call-<pid>.args   its arguments, one per line
//   call-<pid>.fds    the targets of its open descriptors, one "<fd> <target>" per line
//   call-<pid>.fetch  the status of GET / at the URL it was given (0 when nothing answered)
// written in that order, each complete before it appears. Started as xdg-open it then exits, as
// the desktop's URL opener does; otherwise it stays, like an application window, until the file
// $FAKE_BROWSER_DIR/release exists (or a minute has passed, so that no test leaves it behind).
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

void writeRecord(const std::string& path, const std::string& text) {
    {
        std::ofstream out(path + ".tmp");
        out << text;
    }
    std::rename((path + ".tmp").c_str(), path.c_str());
}

std::string openDescriptors() {
    std::vector<int> fds;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(dir);
        while (dirent* entry = ::readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            int fd = std::atoi(entry->d_name);
            if (fd != own) fds.push_back(fd);
        }
        ::closedir(dir);
    }
    std::string out;
    for (int fd : fds) {
        char target[512] = {};
        std::string link = "/proc/self/fd/" + std::to_string(fd);
        ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        out += std::to_string(fd) + " " + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0) + "\n";
    }
    return out;
}

// GET / on http://127.0.0.1:<port>/; the answer's status, or 0.
int fetchStatus(const std::string& url) {
    const std::string prefix = "http://127.0.0.1:";
    if (url.rfind(prefix, 0) != 0) return 0;
    const int port = std::atoi(url.c_str() + prefix.size());
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int status = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char buffer[64] = {};
            ssize_t n = ::recv(fd, buffer, sizeof buffer - 1, 0);
            if (n >= 12 && std::string(buffer, 5) == "HTTP/") status = std::atoi(buffer + 9);
        }
    }
    ::close(fd);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const char* dir_env = std::getenv("FAKE_BROWSER_DIR");
    if (!dir_env) return 2;
    const std::string dir = dir_env;
    const std::string record = dir + "/call-" + std::to_string(::getpid());

    std::string args;
    std::string url;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        args += arg + "\n";
        if (arg.rfind("--app=", 0) == 0) url = arg.substr(6);
        if (arg.rfind("http://", 0) == 0) url = arg;
    }
    writeRecord(record + ".args", args);
    writeRecord(record + ".fds", openDescriptors());
    writeRecord(record + ".fetch", std::to_string(fetchStatus(url)) + "\n");

    const std::string self = argv[0];
    if (self.size() >= 8 && self.substr(self.size() - 8) == "xdg-open") return 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (::access((dir + "/release").c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}
