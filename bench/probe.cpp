// Measures the real launcher: `shopmora-probe <launcher> <runs> <file>...` starts the launcher
// <runs> times (the environment must plant a browser that stays until $FAKE_BROWSER_DIR/release
// exists) and prints, as "name value" lines with medians over the runs:
//   start_to_accept_us  from the start of the process to the port accepting a connection
//   idle_rss_kib        resident memory one second after start, no request served yet
//   fetch_all_us        GET of every listed URL path, one after another on one connection
//   rss_after_fetch_kib resident memory after that
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint16_t kPort = 19743;

int tryConnect() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    ::close(fd);
    return -1;
}

long rssKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

// Reads one Content-Length framed answer; false on a broken answer.
bool readAnswer(int fd, std::string& pending) {
    char buffer[65536];
    std::size_t end;
    while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        pending.append(buffer, static_cast<std::size_t>(n));
    }
    std::size_t at = pending.find("Content-Length: ");
    if (at == std::string::npos || at > end) return false;
    const std::size_t length = std::strtoul(pending.c_str() + at + 16, nullptr, 10);
    while (pending.size() < end + 4 + length) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        pending.append(buffer, static_cast<std::size_t>(n));
    }
    pending.erase(0, end + 4 + length);
    return true;
}

template <class T>
T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string launcher = argv[1];
    const int runs = std::atoi(argv[2]);
    const std::vector<std::string> paths(argv + 3, argv + argc);
    const char* record = std::getenv("FAKE_BROWSER_DIR");
    if (!record) return 2;
    const std::string release = std::string(record) + "/release";

    std::vector<long> accept_us, idle_rss, fetch_us, fetched_rss;
    for (int run = 0; run < runs; ++run) {
        ::unlink(release.c_str());
        std::string program = launcher;
        char* child_argv[] = {program.data(), nullptr};
        pid_t pid = -1;
        const Clock::time_point started = Clock::now();
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, child_argv, environ) != 0) return 1;
        int fd = -1;
        while ((fd = tryConnect()) < 0) {
            if (Clock::now() - started > std::chrono::seconds(10)) return 1;
        }
        accept_us.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count());
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        idle_rss.push_back(rssKib(pid));

        fd = tryConnect();
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::string pending;
        const Clock::time_point fetch_start = Clock::now();
        for (const std::string& path : paths) {
            const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
            if (::send(fd, request.data(), request.size(), 0) < 0 || !readAnswer(fd, pending)) return 1;
        }
        fetch_us.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - fetch_start).count());
        ::close(fd);
        fetched_rss.push_back(rssKib(pid));

        std::ofstream(release).put('\n');
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
        // Let the port's last connections settle before the next start.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::printf("start_to_accept_us %ld\n", median(accept_us));
    std::printf("idle_rss_kib %ld\n", median(idle_rss));
    std::printf("fetch_all_us %ld\n", median(fetch_us));
    std::printf("rss_after_fetch_kib %ld\n", median(fetched_rss));
    return 0;
}
