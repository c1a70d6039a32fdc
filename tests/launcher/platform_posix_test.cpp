// The POSIX side of the platform layer's serving lock, on the system itself: who can hold it, what
// a probe sees, that it ends with its process, and that no child process keeps it.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform.h"

namespace {

namespace fs = std::filesystem;
using platform::LockState;

class ServingLock : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("shopmora-lock-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string at(const std::string& name) const { return (root_ / name).string(); }

    fs::path root_;
};

TEST_F(ServingLock, OneHolderAtATimeAndAProbeSeesIt) {
    const std::string path = at("launcher.lock");
    EXPECT_EQ(platform::probeLock(path), LockState::Free);  // created on the way, mode 0600
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::error_code error;
    std::optional<platform::LockFile> first = platform::takeLock(path, error);
    ASSERT_TRUE(first) << error.message();
    EXPECT_EQ(platform::probeLock(path), LockState::Held);
    // Another open, even in this same process, cannot take it.
    EXPECT_FALSE(platform::takeLock(path, error));
    EXPECT_EQ(error, std::errc::resource_unavailable_try_again);

    platform::releaseLock(*first);
    EXPECT_EQ(first->native, -1);
    platform::releaseLock(*first);  // a second release does nothing
    EXPECT_EQ(platform::probeLock(path), LockState::Free);
    std::optional<platform::LockFile> again = platform::takeLock(path, error);
    ASSERT_TRUE(again) << error.message();
    platform::releaseLock(*again);
}

TEST_F(ServingLock, AFileThatOthersCouldOpenIsNoLock) {
    fs::create_directories(root_ / "folder.lock");
    std::ofstream(at("open-to-all.lock")).put('x');
    fs::permissions(at("open-to-all.lock"), fs::perms(0644));
    std::ofstream(at("group.lock")).put('x');
    fs::permissions(at("group.lock"), fs::perms(0620));
    std::ofstream(at("target.lock")).put('x');
    fs::permissions(at("target.lock"), fs::perms(0600));
    fs::create_symlink(at("target.lock"), at("link.lock"));

    for (const std::string name : {"folder.lock", "open-to-all.lock", "group.lock", "link.lock", "missing/launcher.lock"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(platform::probeLock(at(name)), LockState::Unknown);
        std::error_code error;
        EXPECT_FALSE(platform::takeLock(at(name), error));
        EXPECT_TRUE(error);
        EXPECT_NE(error, std::errc::resource_unavailable_try_again);
    }
    // The symbolic link's target is a sound lock file itself: only the link is refused.
    EXPECT_EQ(platform::probeLock(at("target.lock")), LockState::Free);
}

TEST_F(ServingLock, AFileOfAnotherUserIsNoLock) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    const std::string path = at("theirs.lock");
    std::ofstream(path).put('x');
    fs::permissions(path, fs::perms(0600));
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    EXPECT_EQ(platform::probeLock(path), LockState::Unknown);
    std::error_code error;
    EXPECT_FALSE(platform::takeLock(path, error));
    EXPECT_EQ(error, std::errc::permission_denied);
}

TEST_F(ServingLock, EndsWithItsProcessHoweverItEnds) {
    const std::string path = at("launcher.lock");
    for (const int signal : {0, SIGKILL}) {
        SCOPED_TRACE(signal);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::error_code error;
            std::optional<platform::LockFile> lock = platform::takeLock(path, error);
            const char taken = lock ? 'y' : 'n';
            (void)::write(ready[1], &taken, 1);
            if (signal == 0) ::_exit(0);  // ends without letting go itself
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char taken = 0;
        ASSERT_EQ(::read(ready[0], &taken, 1), 1);
        ::close(ready[0]);
        ASSERT_EQ(taken, 'y');
        if (signal != 0) {
            EXPECT_EQ(platform::probeLock(path), LockState::Held);
            ::kill(child, signal);
        }
        ASSERT_EQ(::waitpid(child, nullptr, 0), child);
        EXPECT_EQ(platform::probeLock(path), LockState::Free);
    }
}

TEST_F(ServingLock, AStartedProcessDoesNotKeepIt) {
    const std::optional<std::string> sleep = platform::findProgram("sleep");
    if (!sleep) GTEST_SKIP() << "no sleep on PATH";
    const std::string path = at("launcher.lock");
    std::error_code error;
    std::optional<platform::LockFile> lock = platform::takeLock(path, error);
    ASSERT_TRUE(lock) << error.message();
    // A browser outlives the launcher: had it inherited the lock's descriptor, the lock would
    // outlive the launcher with it (a flock belongs to the open file, not the process).
    const std::optional<platform::Process> child = platform::startProcess({*sleep, {"30"}});
    ASSERT_TRUE(child);
    platform::releaseLock(*lock);
    EXPECT_EQ(platform::probeLock(path), LockState::Free);
    ::kill(static_cast<pid_t>(child->native), SIGKILL);
    EXPECT_FALSE(platform::waitProcess(*child));
}

TEST(TellUser, WritesTheMessageOnStandardError) {
    ::testing::internal::CaptureStderr();
    platform::tellUser("Shopmora", "the port is taken");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Shopmora: the port is taken\n");
}

}  // namespace
