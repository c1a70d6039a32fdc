// The real launcher executable, started with a planted fake browser (support/fake_browser.cpp):
// serving while the window is open, gone when it closes, the second start, the fallback to the
// desktop's URL opener, starts that cannot open a window, and another program on the port. Uses
// the fixed port 19743.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/resource.h>
#endif
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

#include "support/http_client.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::HttpClient;
using Clock = std::chrono::steady_clock;

constexpr std::uint16_t kPort = 19743;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 15s) {
    const auto until = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// One started launcher; killed if a test leaves it running.
class Launcher {
public:
    Launcher(const std::string& binary, const std::vector<std::string>& env, const fs::path& cwd, const fs::path& output) {
        std::vector<char*> envp;
        std::vector<std::string> env_copy = env;
        for (std::string& e : env_copy) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = binary;
        char* argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Launcher() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    bool running() {
        poll();
        return !status_;
    }
    // The exit status once the process has ended within `limit`.
    std::optional<int> exitStatus(std::chrono::milliseconds limit = 15s) {
        eventually([&] { return !running(); }, limit);
        return status_;
    }
    void kill() {
        ::kill(pid_, SIGTERM);
        exitStatus();
    }

private:
    void poll() {
        if (status_ || pid_ <= 0) return;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    pid_t pid_ = -1;
    std::optional<int> status_;
};

struct Call {
    std::vector<std::string> args;
    std::string fds;
    int fetch_status = -1;
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("shopmora-lifecycle-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        for (const char* dir : {"pf86", "pf", "local", "bin", "record", "cwd"}) fs::create_directories(root_ / dir);
        ASSERT_FALSE(testing_support::accepting(kPort)) << "port 19743 is in use: run under the port lock";
    }
    void TearDown() override {
        // Any fake browser still waiting ends.
        for (const auto& entry : fs::directory_iterator(root_)) {
            if (entry.path().filename().string().rfind("record", 0) == 0) std::ofstream(entry.path() / "release").put('\n');
        }
        fs::remove_all(root_);
    }

    // The fake browser as candidate 1, Edge under ProgramFiles(x86).
    fs::path plantEdge() {
        fs::path edge = root_ / "pf86" / "Microsoft" / "Edge" / "Application" / "msedge.exe";
        fs::create_directories(edge.parent_path());
        fs::create_symlink(FAKE_BROWSER, edge);
        return edge;
    }
    void plantUrlOpener() { fs::create_symlink(FAKE_BROWSER, root_ / "bin" / "xdg-open"); }

    std::vector<std::string> environment() const {
        std::vector<std::string> env = {
            "ProgramFiles(x86)=" + (root_ / "pf86").string(),
            "ProgramFiles=" + (root_ / "pf").string(),
            "LOCALAPPDATA=" + (root_ / "local").string(),
            // Only the planted programs: the machine's own browsers must not be found.
            "PATH=" + (root_ / "bin").string(),
            "FAKE_BROWSER_DIR=" + record().string(),
        };
        // A sanitizer build's run-time options reach the launcher too (make test's asan run).
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
        }
        return env;
    }
    std::unique_ptr<Launcher> start(const std::string& binary = SHOPMORA_BIN) {
        auto launcher = std::make_unique<Launcher>(binary, environment(), root_ / "cwd", root_ / "output");
        EXPECT_TRUE(launcher->started());
        return launcher;
    }

    // The completed records of the fake browser's starts.
    std::vector<Call> calls() const {
        std::vector<Call> out;
        for (const auto& entry : fs::directory_iterator(record())) {
            const fs::path path = entry.path();
            if (path.extension() != ".fetch") continue;
            Call call;
            fs::path base = path;
            base.replace_extension();
            std::istringstream args(readFile(base.string() + ".args"));
            for (std::string line; std::getline(args, line);) call.args.push_back(line);
            call.fds = readFile(base.string() + ".fds");
            call.fetch_status = std::stoi(readFile(path));
            out.push_back(std::move(call));
        }
        return out;
    }
    bool waitForCalls(std::size_t count) {
        return eventually([&] { return calls().size() >= count; });
    }
    void release() { std::ofstream(record() / "release").put('\n'); }

    // Where the fake browsers of the launchers started from now on write their records: a fresh
    // folder for each round of a test that starts several runs one after another.
    fs::path record() const { return root_ / record_; }
    void newRecord(const std::string& name) {
        record_ = "record-" + name;
        fs::create_directories(record());
    }

    fs::path profile() const { return root_ / "local" / "Quorvex" / "Shopmora" / "BrowserProfile"; }
    std::vector<std::string> windowArgs() const {
        std::vector<std::string> args = {"--app=http://127.0.0.1:19743/", "--window-size=1180,760",
                                         "--window-position=120,70", "--user-data-dir=" + profile().string(),
                                         "--no-first-run", "--disable-features=Translate"};
        // Run as root (a CI container, a fresh machine set up as the README says), the browser
        // must be told to start without its sandbox.
        if (::geteuid() == 0) args.push_back("--no-sandbox");
        return args;
    }

    fs::path root_;
    std::string record_ = "record";
    int foreign_lock_ = -1;
};

TEST_F(LifecycleTest, ServesWhileTheWindowIsOpenAndExitsWhenItCloses) {
    plantEdge();
    auto launcher = start();
    ASSERT_TRUE(waitForCalls(1));
    const Call window = calls().front();
    EXPECT_EQ(window.args, windowArgs());
    EXPECT_EQ(window.fetch_status, 200);  // the page was there when the window opened
    EXPECT_TRUE(fs::is_directory(profile()));
    // The browser gets the null device for its standard streams and nothing else of the launcher.
    EXPECT_EQ(window.fds, "0 /dev/null\n1 /dev/null\n2 /dev/null\n");

    HttpClient idle(kPort);
    auto page = idle.get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->headers["content-type"], "text/html; charset=utf-8");
    EXPECT_EQ(HttpClient(kPort).get("/index.html")->headers["location"], "./");
    EXPECT_EQ(HttpClient(kPort).get("/web/app.js")->status, 404);
    EXPECT_TRUE(launcher->running());

    release();
    EXPECT_EQ(launcher->exitStatus(), 0);
    EXPECT_TRUE(idle.closedWithin(2s));  // open connections are closed, not left to finish
    EXPECT_FALSE(testing_support::accepting(kPort));
    EXPECT_EQ(readFile(root_ / "output"), "");  // no message, no log
}

TEST_F(LifecycleTest, SecondStartOpensAWindowAndExitsAtOnce) {
    plantEdge();
    auto first = start();
    ASSERT_TRUE(waitForCalls(1));

    auto second = start();
    // It exits without waiting for its window, which is still open.
    EXPECT_EQ(second->exitStatus(), 0);
    ASSERT_TRUE(waitForCalls(2));
    const std::vector<Call> both = calls();
    EXPECT_EQ(both[0].args, windowArgs());
    EXPECT_EQ(both[1].args, windowArgs());
    EXPECT_EQ(both[1].fetch_status, 200);  // answered by the first instance

    EXPECT_TRUE(first->running());
    EXPECT_EQ(HttpClient(kPort).get("/")->status, 200);
    release();
    EXPECT_EQ(first->exitStatus(), 0);
    EXPECT_EQ(readFile(root_ / "output"), "");
}

// Another program listening on 127.0.0.1:19743, as any local program may, without privilege.
class PortHolder {
public:
    PortHolder() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(kPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        listening_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 8) == 0;
    }
    ~PortHolder() { ::close(fd_); }
    bool listening() const { return listening_; }
    // True when a connection has come in (the holder never accepted, so it still waits there).
    bool wasConnected() {
        const int connection = ::accept(fd_, nullptr, nullptr);
        if (connection < 0) return false;
        ::close(connection);
        return true;
    }

private:
    int fd_ = -1;
    bool listening_ = false;
};

const std::string kRefusal =
    "Shopmora: Shopmora cannot start: another program on this computer is using its port, 19743. "
    "Close that program, or restart the computer, and then start Shopmora again.\n";

TEST_F(LifecycleTest, PortHeldByAnotherProgramOpensNoWindowAndSaysWhy) {
    const struct {
        const char* name;
        std::function<void()> prepare;
    } cases[] = {
        {"nobody holds the lock", [] {}},
        {"the lock's folder cannot be made: it cannot be checked",
         [this] { std::ofstream(root_ / "local" / "Quorvex").put('x'); }},
        {"a lock file that others can open is held: it proves nothing",
         [this] {
             const fs::path lock = root_ / "local" / "Quorvex" / "Shopmora" / "launcher.lock";
             fs::create_directories(lock.parent_path());
             std::ofstream(lock).put('x');
             fs::permissions(lock, fs::perms(0644));
             foreign_lock_ = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
             ASSERT_EQ(::flock(foreign_lock_, LOCK_EX | LOCK_NB), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root_ / "local");
        fs::create_directories(root_ / "local");
        fs::remove(root_ / "output");
        plantEdge();
        plantUrlOpener();
        c.prepare();
        PortHolder holder;
        ASSERT_TRUE(holder.listening());

        auto launcher = start();
        // It exits promptly (it tries again for half a second, in case a first start is between
        // its listen and its lock); the limit here only tells that from waiting for a window.
        EXPECT_EQ(launcher->exitStatus(5s), 0);
        EXPECT_EQ(readFile(root_ / "output"), kRefusal);
        // No browser, not even the window command: the profile folder was never made.
        EXPECT_TRUE(calls().empty());
        EXPECT_TRUE(fs::is_empty(record()));
        EXPECT_FALSE(fs::exists(profile()));
        EXPECT_FALSE(holder.wasConnected());
        fs::remove(root_ / "pf86" / "Microsoft" / "Edge" / "Application" / "msedge.exe");
        fs::remove(root_ / "bin" / "xdg-open");
        if (foreign_lock_ >= 0) ::close(foreign_lock_);
        foreign_lock_ = -1;
    }
}

TEST_F(LifecycleTest, TwoStartsAtOnceEndWithOneServingCopyAndTwoWindows) {
    plantEdge();
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        newRecord(std::to_string(round));
        auto a = start();
        auto b = start();
        ASSERT_TRUE(waitForCalls(2));
        // One of them is the second start, which ends at once; the other serves both windows.
        ASSERT_TRUE(eventually([&] { return !a->running() || !b->running(); }));
        Launcher& second = a->running() ? *b : *a;
        Launcher& serving = a->running() ? *a : *b;
        EXPECT_EQ(second.exitStatus(), 0);
        for (const Call& call : calls()) {
            EXPECT_EQ(call.args, windowArgs());
            EXPECT_EQ(call.fetch_status, 200);
        }
        EXPECT_TRUE(serving.running());
        release();
        EXPECT_EQ(serving.exitStatus(), 0);
        EXPECT_EQ(calls().size(), 2u);
    }
    EXPECT_EQ(readFile(root_ / "output"), "");
}

TEST_F(LifecycleTest, AStartRightAfterACloseServesAndIsKnownAsTheUsersOwn) {
    plantEdge();
    const struct {
        const char* name;
        const char* tag;
        bool killed;
    } cases[] = {{"closed with its window", "closed", false}, {"killed", "killed", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        newRecord(c.tag);
        auto first = start();
        ASSERT_TRUE(waitForCalls(1));
        {
            // A connection open at the close: the launcher closes it, and the port is left with
            // a connection in TIME_WAIT.
            HttpClient open(kPort);
            ASSERT_EQ(open.get("/")->status, 200);
            if (c.killed) {
                ::kill(first->pid(), SIGKILL);  // its browser, still open, lives on
                EXPECT_EQ(first->exitStatus(), 128 + SIGKILL);
            } else {
                release();
                EXPECT_EQ(first->exitStatus(), 0);
                EXPECT_TRUE(open.closedWithin(2s));
            }
        }
        newRecord(std::string(c.tag) + "-again");
        auto again = start();
        ASSERT_TRUE(waitForCalls(1));
        EXPECT_EQ(calls().front().fetch_status, 200);
        EXPECT_TRUE(again->running());

        // It holds the lock: one more start is a second start, not a refusal.
        auto third = start();
        EXPECT_EQ(third->exitStatus(), 0);
        ASSERT_TRUE(waitForCalls(2));
        for (const Call& call : calls()) EXPECT_EQ(call.fetch_status, 200);
        release();
        EXPECT_EQ(again->exitStatus(), 0);
    }
    EXPECT_EQ(readFile(root_ / "output"), "");
}

TEST_F(LifecycleTest, BrowserThatCannotStartEndsTheRunAtOnce) {
    // Existence is the only test: a directory of that name wins, and its start fails.
    fs::create_directories(root_ / "pf86" / "Microsoft" / "Edge" / "Application" / "msedge.exe");
    plantUrlOpener();  // must not be tried: no fallback after a failed start
    auto launcher = start();
    EXPECT_EQ(launcher->exitStatus(), 0);
    EXPECT_TRUE(fs::is_directory(profile()));
    EXPECT_TRUE(calls().empty());
    EXPECT_FALSE(testing_support::accepting(kPort));
}

TEST_F(LifecycleTest, WithoutABrowserTheDesktopOpensTheUrl) {
    plantUrlOpener();
    auto launcher = start();
    ASSERT_TRUE(waitForCalls(1));
    const Call opener = calls().front();
    EXPECT_EQ(opener.args, std::vector<std::string>{"http://127.0.0.1:19743/"});
    EXPECT_EQ(opener.fetch_status, 200);
    EXPECT_TRUE(fs::is_directory(profile()));
    // The opener has ended, and the default browser may come back for more: still serving.
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(launcher->running());
    EXPECT_EQ(HttpClient(kPort).get("/")->status, 200);
    launcher->kill();  // the product serves a quiet minute before leaving; see the next test
}

TEST_F(LifecycleTest, DefaultBrowserIsServedUntilConnectionsGoQuiet) {
    // A build of the same launcher with a quiet time of 1.5 s instead of a minute.
    plantUrlOpener();
    auto launcher = start(SHOPMORA_QUICK_QUIET_BIN);
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(calls().front().fetch_status, 200);

    {
        // While a connection is open the launcher stays, however long that is.
        HttpClient browser(kPort);
        ASSERT_EQ(browser.get("/")->status, 200);
        std::this_thread::sleep_for(4s);
        EXPECT_TRUE(launcher->running());
        ASSERT_EQ(browser.get("/")->status, 200);
    }
    EXPECT_EQ(launcher->exitStatus(), 0);
    EXPECT_FALSE(testing_support::accepting(kPort));
    EXPECT_EQ(readFile(root_ / "output"), "");
}

#ifdef __linux__
// How many of the descriptor numbers below `limit` process `pid` has open. A new descriptor
// always takes a number below the limit, so once all of them are taken, none can be opened.
std::size_t descriptorsBelow(pid_t pid, std::size_t limit) {
    std::size_t count = 0;
    std::error_code ec;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end; it.increment(ec)) {
        if (std::stoul(it->path().filename().string()) < limit) ++count;
    }
    return count;
}

// The CPU time that process `pid` has used, user and system, in clock ticks (/proc/<pid>/stat).
long long cpuTicks(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name, in parentheses, may hold spaces: the fields are counted after it.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) ticks += std::stoll(field);  // utime, stime
    }
    return ticks;
}

TEST_F(LifecycleTest, OutOfDescriptorsItWaitsIdleAndAnswersOnceConnectionsClose) {
    plantEdge();
    auto launcher = start();
    ASSERT_TRUE(waitForCalls(1));
    const pid_t pid = launcher->pid();

    // The launcher may hold 40 descriptors at most; 300 clients come, each with a request. Those
    // it accepts are answered and then stay open, kept alive and idle, which has no time limit;
    // the others wait in the listen queue. Accepting then fails for want of a descriptor, and
    // must not be retried in a busy loop.
    constexpr rlim_t kLimit = 40;
    const rlimit limit{kLimit, kLimit};
    ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, &limit, nullptr), 0);
    std::vector<std::unique_ptr<HttpClient>> flood;
    for (int i = 0; i < 300; ++i) {
        flood.push_back(std::make_unique<HttpClient>(kPort));
        ASSERT_TRUE(flood.back()->connected());
        ASSERT_TRUE(flood.back()->send("GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    }
    // The limit was really reached: every descriptor number the launcher may use is taken.
    ASSERT_TRUE(eventually([&] { return descriptorsBelow(pid, kLimit) == kLimit; }))
        << descriptorsBelow(pid, kLimit) << " of " << kLimit << " in use";

    // Starved, it uses next to no CPU time: at most a tenth of the time watched.
    const long long ticks_per_second = ::sysconf(_SC_CLK_TCK);
    const long long before = cpuTicks(pid);
    std::this_thread::sleep_for(2s);
    const long long used = cpuTicks(pid) - before;
    EXPECT_LE(used, 2 * ticks_per_second / 10) << used << " ticks of CPU in 2 s while out of descriptors";
    EXPECT_EQ(descriptorsBelow(pid, kLimit), kLimit);
    EXPECT_TRUE(launcher->running());

    // Once the clients have gone, it answers again.
    flood.clear();
    EXPECT_TRUE(eventually([&] {
        auto reply = HttpClient(kPort).get("/");
        return reply && reply->status == 200;
    }));
    release();
    EXPECT_EQ(launcher->exitStatus(), 0);
    EXPECT_EQ(readFile(root_ / "output"), "");
}
#endif

TEST_F(LifecycleTest, NoBrowserAndNoUrlOpenerEndsTheRunAtOnce) {
    auto launcher = start();
    EXPECT_EQ(launcher->exitStatus(), 0);
    EXPECT_TRUE(fs::is_directory(profile()));
    EXPECT_FALSE(testing_support::accepting(kPort));
}

}  // namespace
