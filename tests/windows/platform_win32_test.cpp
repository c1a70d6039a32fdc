// The Win32 side of the platform layer, on the system itself (Windows, or Wine).
//
// Started with "--child <report file> [args...]" this program is instead the child process of the
// process-start tests: it writes what it was given and what it inherited to the report file.
#include "support.h"

#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform.h"

namespace {

// --- helpers ---------------------------------------------------------------------------------

using windows_support::handleKind;
using windows_support::isDirectory;
using windows_support::narrow;
using windows_support::readFile;
using windows_support::widen;

// Paths on Windows name the same file whatever the case of their letters.
::testing::AssertionResult sameFile(const std::optional<std::string>& actual, const std::optional<std::string>& expected) {
    if (actual.has_value() != expected.has_value() ||
        (actual && CompareStringOrdinal(widen(*actual).c_str(), -1, widen(*expected).c_str(), -1, TRUE) != CSTR_EQUAL)) {
        return ::testing::AssertionFailure() << actual.value_or("<none>") << " is not " << expected.value_or("<none>");
    }
    return ::testing::AssertionSuccess();
}

std::string ownPath() {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
    return narrow(std::wstring(buffer, length));
}

std::string currentDirectory() {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH * 4, buffer);
    return narrow(std::wstring(buffer, length));
}

void writeFile(const std::string& path, const std::string& content) {
    std::ofstream out(std::filesystem::path(widen(path)), std::ios::binary);
    out << content;
}

void removeTree(const std::string& path) {
    std::wstring from = widen(path);
    from.push_back(L'\0');  // the list ends with two nulls
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_NO_UI;
    SHFileOperationW(&operation);
}

// A fresh directory under the temporary folder for one test, removed afterwards. Its name has a
// space in it, as user folders often do.
class Sandbox {
public:
    explicit Sandbox(const std::string& name) {
        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        root_ = narrow(temp) + "shopmora platform " + name;
        removeTree(root_);
        CreateDirectoryW(widen(root_).c_str(), nullptr);
    }
    ~Sandbox() { removeTree(root_); }
    std::string operator/(const std::string& relative) const { return root_ + "\\" + relative; }
    const std::string& root() const { return root_; }

private:
    std::string root_;
};

// Sets an environment variable for the scope of a test and puts the old value back afterwards.
class ScopedEnv {
public:
    // `value` nullptr unsets the variable.
    ScopedEnv(const std::string& name, const char* value) : name_(widen(name)) {
        wchar_t buffer[32768];
        SetLastError(0);
        const DWORD length = GetEnvironmentVariableW(name_.c_str(), buffer, 32768);
        had_ = length > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
        old_.assign(buffer, length);
        SetEnvironmentVariableW(name_.c_str(), value ? widen(value).c_str() : nullptr);
    }
    ~ScopedEnv() { SetEnvironmentVariableW(name_.c_str(), had_ ? old_.c_str() : nullptr); }

private:
    std::wstring name_;
    std::wstring old_;
    bool had_ = false;
};

// Parses the child's report: "key=value" lines; repeated keys (arg) keep their order.
std::multimap<std::string, std::string> parseReport(const std::string& text) {
    std::multimap<std::string, std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) out.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    return out;
}

std::vector<std::string> valuesOf(const std::multimap<std::string, std::string>& report, const std::string& key) {
    std::vector<std::string> out;
    auto [first, last] = report.equal_range(key);
    for (auto it = first; it != last; ++it) out.push_back(it->second);
    return out;
}

std::string valueOf(const std::multimap<std::string, std::string>& report, const std::string& key) {
    auto it = report.find(key);
    return it == report.end() ? std::string("<absent>") : it->second;
}

// The child side: "--child <report> [--handle <value> <file name>] [args...]".
int childMain() {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv || count < 3) return 2;
    std::string report;
    report += "cwd=" + currentDirectory() + "\n";
    report += std::string("stdin=") + handleKind(STD_INPUT_HANDLE) + "\n";
    report += std::string("stdout=") + handleKind(STD_OUTPUT_HANDLE) + "\n";
    report += std::string("stderr=") + handleKind(STD_ERROR_HANDLE) + "\n";
    report += "env=" + platform::getEnv("SHOPMORA_CHILD_PROBE") + "\n";
    int first_arg = 3;
    if (count >= 6 && std::wstring(argv[3]) == L"--handle") {
        // Whether the parent's handle, by its value, is that very file here: only when inherited.
        const HANDLE handle = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::stoull(narrow(argv[4]))));
        wchar_t name[MAX_PATH * 4];
        const DWORD length = GetFinalPathNameByHandleW(handle, name, MAX_PATH * 4, FILE_NAME_NORMALIZED);
        const std::wstring path(name, length > 0 && length < MAX_PATH * 4 ? length : 0);
        const std::wstring expected = std::wstring(L"\\") + argv[5];
        const bool inherited = path.size() >= expected.size() &&
                               path.compare(path.size() - expected.size(), expected.size(), expected) == 0;
        report += std::string("handle=") + (inherited ? "inherited" : "absent") + "\n";
        first_arg = 6;
    }
    for (int i = first_arg; i < count; ++i) report += "arg=" + narrow(argv[i]) + "\n";
    writeFile(narrow(argv[2]), report);
    LocalFree(argv);
    return 7;
}

// --- environment -----------------------------------------------------------------------------

TEST(Environment, UnsetAndEmptyReadAlikeAndValuesArriveWhole) {
    const struct {
        const char* name;
        const char* value;  // nullptr: unset
        std::string expected;
    } cases[] = {
        {"SHOPMORA_TEST_UNSET", nullptr, ""},
        {"SHOPMORA_TEST_EMPTY", "", ""},
        {"SHOPMORA_TEST_PLAIN", "C:\\Program Files", "C:\\Program Files"},
        {"ProgramFiles(x86)", "C:\\Program Files (x86)", "C:\\Program Files (x86)"},
        {"SHOPMORA_TEST_UNICODE", "C:\\Users\\দোকান\\AppData\\Local", "C:\\Users\\দোকান\\AppData\\Local"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv env(c.name, c.value);
        EXPECT_EQ(platform::getEnv(c.name), c.expected);
    }
    // Longer than any first guess of a buffer size.
    const std::string long_value(5000, 'x');
    ScopedEnv env("SHOPMORA_TEST_LONG", long_value.c_str());
    EXPECT_EQ(platform::getEnv("SHOPMORA_TEST_LONG"), long_value);
}

// --- file status and directories -------------------------------------------------------------

TEST(FileStatus, AnythingAtThePathCountsADirectoryToo) {
    Sandbox box("status");
    writeFile(box / "msedge.exe", "MZ");
    CreateDirectoryW(widen(box / "chrome.exe").c_str(), nullptr);
    const struct {
        std::string path;
        bool exists;
    } cases[] = {
        {box / "msedge.exe", true},
        {box / "chrome.exe", true},  // a directory of that name
        {box.root(), true},
        {box / "missing.exe", false},
        {box / "missing\\msedge.exe", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::pathExists(c.path), c.exists);
    }
}

TEST(CreateDirectories, CreatesEveryMissingLevelAndKeepsWhatExists) {
    Sandbox box("mkdir");
    const std::string profile = box / "Users\\Shop Owner\\AppData\\Local\\Quorvex\\Shopmora\\BrowserProfile";
    EXPECT_FALSE(platform::createDirectories(profile));
    EXPECT_TRUE(isDirectory(profile));

    // Again, with something inside: succeeds and leaves the contents alone.
    writeFile(profile + "\\Local State", "kept");
    EXPECT_FALSE(platform::createDirectories(profile));
    EXPECT_EQ(readFile(profile + "\\Local State"), "kept");

    // Forward slashes and repeated separators are separators too.
    EXPECT_FALSE(platform::createDirectories(box.root() + "/one//two/three"));
    EXPECT_TRUE(isDirectory(box / "one\\two\\three"));
}

TEST(CreateDirectories, ARelativePathIsCreatedUnderTheWorkingDirectory) {
    Sandbox box("mkdir relative");
    const std::string before = currentDirectory();
    ASSERT_TRUE(SetCurrentDirectoryW(widen(box.root()).c_str()));
    const std::error_code error = platform::createDirectories("Quorvex\\Shopmora\\BrowserProfile");
    SetCurrentDirectoryW(widen(before).c_str());
    EXPECT_FALSE(error);
    EXPECT_TRUE(isDirectory(box / "Quorvex\\Shopmora\\BrowserProfile"));
}

TEST(CreateDirectories, AFileInTheWayIsAnError) {
    Sandbox box("mkdir blocked");
    writeFile(box / "Quorvex", "a file, not a folder");
    EXPECT_TRUE(platform::createDirectories(box / "Quorvex\\Shopmora\\BrowserProfile"));
    writeFile(box / "BrowserProfile", "a file, not a folder");
    EXPECT_TRUE(platform::createDirectories(box / "BrowserProfile"));
    EXPECT_TRUE(platform::createDirectories(""));
}

// --- program lookup --------------------------------------------------------------------------

class ProgramLookup : public ::testing::Test {
protected:
    ProgramLookup() : box_("lookup") {
        for (const char* dir : {"first", "second bin", "work", "first\\tool.exe"}) {
            CreateDirectoryW(widen(box_ / dir).c_str(), nullptr);
        }
        writeFile(box_ / "second bin\\tool.exe", "MZ");
        writeFile(box_ / "second bin\\helper.cmd", "@echo off");
        writeFile(box_ / "first\\helper.com", "MZ");
        writeFile(box_ / "work\\tool.exe", "MZ");
        writeFile(box_ / "work\\local.exe", "MZ");
        before_ = currentDirectory();
        SetCurrentDirectoryW(widen(box_ / "work").c_str());
    }
    ~ProgramLookup() override { SetCurrentDirectoryW(widen(before_).c_str()); }

    Sandbox box_;
    std::string before_;
};

TEST_F(ProgramLookup, SearchesPathWithPathextButNeverTheWorkingDirectory) {
    // "." and a relative entry both name the working directory; "first" holds a directory called
    // tool.exe; the second entry is quoted, as entries with a ';' or a space may be.
    const std::string path = ".;work;" + (box_ / "first") + ";;\"" + (box_ / "second bin") + "\"";
    ScopedEnv path_env("PATH", path.c_str());
    ScopedEnv pathext_env("PATHEXT", ".COM;.EXE;.BAT;.CMD");
    const struct {
        std::string name;
        std::optional<std::string> found;
    } cases[] = {
        {"tool", box_ / "second bin\\tool.exe"},
        {"tool.exe", box_ / "second bin\\tool.exe"},
        {"TOOL", box_ / "second bin\\TOOL.EXE"},  // the file system ignores case
        {"helper", box_ / "first\\helper.com"},  // the earlier PATH entry wins
        {"local", std::nullopt},                  // only in the working directory
        {"missing", std::nullopt},
        {"work\\tool", std::nullopt},  // not a bare name
        {"C:tool", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameFile(platform::findProgram(c.name), c.found));
    }
}

TEST_F(ProgramLookup, PathextDecidesWhichExtensionsCount) {
    const std::string path = (box_ / "first") + ";" + (box_ / "second bin");
    ScopedEnv path_env("PATH", path.c_str());
    {
        ScopedEnv pathext_env("PATHEXT", ".EXE");
        EXPECT_TRUE(sameFile(platform::findProgram("helper"), std::nullopt));
        EXPECT_TRUE(sameFile(platform::findProgram("tool"), box_ / "second bin\\tool.exe"));
    }
    {
        ScopedEnv pathext_env("PATHEXT", ".CMD");
        EXPECT_TRUE(sameFile(platform::findProgram("helper"), box_ / "second bin\\helper.cmd"));
        EXPECT_TRUE(sameFile(platform::findProgram("tool"), std::nullopt));
    }
}

TEST(ProgramLookupOnTheSystem, TheUrlHandlerIsFoundThroughTheSystemPath) {
    // The fallback command names rundll32 bare: on a usual system PATH leads to System32.
    const std::optional<std::string> found = platform::findProgram("rundll32");
    ASSERT_TRUE(found.has_value());
    std::wstring lower = widen(*found);
    CharLowerW(lower.data());
    EXPECT_NE(lower.find(L"\\system32\\rundll32.exe"), std::wstring::npos) << *found;
}

// --- process start and wait ------------------------------------------------------------------

TEST(StartProcess, ArgumentsArriveWholeWithTheEnvironmentWorkingDirectoryAndNullStreams) {
    Sandbox box("start");
    const std::string report = box / "child report.txt";
    ScopedEnv probe("SHOPMORA_CHILD_PROBE", "inherited value");
    const std::vector<std::string> args = {
        "--app=http://127.0.0.1:19743/",
        "--user-data-dir=C:\\Users\\Shop Owner\\AppData\\Local\\Quorvex\\Shopmora\\BrowserProfile",
        "say \"hi\"",
        "C:\\ends with\\",
        "",
        "দোকান",
    };
    std::vector<std::string> command_args = {"--child", report};
    command_args.insert(command_args.end(), args.begin(), args.end());

    const std::optional<platform::Process> process = platform::startProcess({ownPath(), command_args});
    ASSERT_TRUE(process.has_value());
    EXPECT_FALSE(platform::waitProcess(*process));

    const auto written = parseReport(readFile(report));
    EXPECT_EQ(valuesOf(written, "arg"), args);
    EXPECT_EQ(valueOf(written, "env"), "inherited value");
    EXPECT_EQ(valueOf(written, "cwd"), currentDirectory());
    EXPECT_EQ(valueOf(written, "stdin"), "char");
    EXPECT_EQ(valueOf(written, "stdout"), "char");
    EXPECT_EQ(valueOf(written, "stderr"), "char");
}

TEST(StartProcess, AProgramWithASpaceInItsPathStarts) {
    Sandbox box("start spaced");
    CreateDirectoryW(widen(box / "Program Files (x86)").c_str(), nullptr);
    const std::string copy = box / "Program Files (x86)\\msedge.exe";
    ASSERT_TRUE(CopyFileW(widen(ownPath()).c_str(), widen(copy).c_str(), FALSE));
    const std::string report = box / "report.txt";
    const std::optional<platform::Process> process = platform::startProcess({copy, {"--child", report, "one"}});
    ASSERT_TRUE(process.has_value());
    EXPECT_FALSE(platform::waitProcess(*process));
    EXPECT_EQ(valuesOf(parseReport(readFile(report)), "arg"), std::vector<std::string>{"one"});
}

TEST(StartProcess, WhatCannotRunDoesNotStart) {
    Sandbox box("start fails");
    CreateDirectoryW(widen(box / "msedge.exe").c_str(), nullptr);
    writeFile(box / "chrome.exe", "not a program");
    ScopedEnv path_env("PATH", box.root().c_str());
    for (const std::string& program :
         {box / "msedge.exe", box / "chrome.exe", box / "missing.exe", std::string("no-such-program-anywhere")}) {
        SCOPED_TRACE(program);
        EXPECT_FALSE(platform::startProcess({program, {}}).has_value());
    }
}

TEST(StartProcess, TheChildInheritsNoHandleButItsStandardStreams) {
    // On Windows the listening socket and every accepted connection are inheritable handles: a
    // browser that inherited one would keep the port taken after the launcher ended. An
    // inheritable file handle stands for them here.
    Sandbox box("inherit");
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE marker = CreateFileW(widen(box / "inherited-marker.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(marker, INVALID_HANDLE_VALUE);
    const std::string value = std::to_string(reinterpret_cast<std::uintptr_t>(marker));

    // The probe does see the handle when a child inherits it: without that, this proves nothing.
    const std::string control_report = box / "control.txt";
    std::wstring control = L"\"" + widen(ownPath()) + L"\" --child \"" + widen(control_report) + L"\" --handle " +
                           widen(value) + L" inherited-marker.txt";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessW(widen(ownPath()).c_str(), control.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &startup, &started));
    WaitForSingleObject(started.hProcess, INFINITE);
    CloseHandle(started.hProcess);
    CloseHandle(started.hThread);
    EXPECT_EQ(valueOf(parseReport(readFile(control_report)), "handle"), "inherited");

    const std::string report = box / "report.txt";
    const std::optional<platform::Process> process =
        platform::startProcess({ownPath(), {"--child", report, "--handle", value, "inherited-marker.txt"}});
    ASSERT_TRUE(process.has_value());
    EXPECT_FALSE(platform::waitProcess(*process));
    const auto written = parseReport(readFile(report));
    EXPECT_EQ(valueOf(written, "handle"), "absent");
    EXPECT_EQ(valueOf(written, "stdout"), "char");
    CloseHandle(marker);
}

TEST(WaitProcess, ANeverStartedProcessReturnsAtOnceWithAnError) {
    EXPECT_TRUE(platform::waitProcess(platform::Process{}));
    EXPECT_TRUE(platform::waitProcess(platform::Process{0}));
}

// --- content types from the registry ---------------------------------------------------------

// Registers test extensions under HKEY_CLASSES_ROOT for the scope of a test.
class RegisteredTypes {
public:
    explicit RegisteredTypes(const std::map<std::string, std::string>& types) {
        for (const auto& [extension, type] : types) {
            keys_.push_back(widen(extension));
            if (type.empty()) {  // a key without a "Content Type" value
                HKEY key;
                if (RegCreateKeyExW(HKEY_CLASSES_ROOT, keys_.back().c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                    nullptr) == ERROR_SUCCESS) {
                    RegCloseKey(key);
                }
                continue;
            }
            const std::wstring value = widen(type);
            RegSetKeyValueW(HKEY_CLASSES_ROOT, keys_.back().c_str(), L"Content Type", REG_SZ, value.c_str(),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        }
    }
    ~RegisteredTypes() {
        for (const std::wstring& key : keys_) RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
        for (const std::wstring& key : keys_) RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str());
    }

private:
    std::vector<std::wstring> keys_;
};

TEST(SystemContentTypes, GivesTheRegisteredTypesThatCanBeAHeaderValue) {
    RegisteredTypes registered({
        {".shopmora-text", "text/plain"},
        {".shopmora-script", "application/x-shopmora"},
        {".shopmora-nothing", ""},
        {".shopmora-injected", "text/html\r\nSet-Cookie: a=b"},
    });
    const std::map<std::string, std::string> types = platform::systemContentTypes(
        {".shopmora-text", ".shopmora-script", ".shopmora-nothing", ".shopmora-injected", ".shopmora-unregistered"});
    const std::map<std::string, std::string> expected = {
        {".shopmora-text", "text/plain"},
        {".shopmora-script", "application/x-shopmora"},
    };
    EXPECT_EQ(types, expected);
}

// --- the listening socket --------------------------------------------------------------------

class ListenSocket : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data_), 0); }
    void TearDown() override {
        for (SOCKET s : sockets_) closesocket(s);
        WSACleanup();
    }

    SOCKET newSocket() {
        SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockets_.push_back(s);
        return s;
    }

    static int bindLoopback(SOCKET s, unsigned short port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }

    static unsigned short portOf(SOCKET s) {
        sockaddr_in address{};
        int size = sizeof(address);
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
        return ntohs(address.sin_port);
    }

    WSADATA data_{};
    std::vector<SOCKET> sockets_;
};

TEST_F(ListenSocket, ASecondSocketCannotBindThePortWhileTheFirstListens) {
    SOCKET first = newSocket();
    ASSERT_FALSE(platform::configureListenSocket(first));
    ASSERT_EQ(bindLoopback(first, 0), 0);
    ASSERT_EQ(listen(first, SOMAXCONN), 0);
    const unsigned short port = portOf(first);

    // Another launcher, prepared the same way.
    SOCKET second = newSocket();
    ASSERT_FALSE(platform::configureListenSocket(second));
    EXPECT_EQ(bindLoopback(second, port), SOCKET_ERROR);

    // Another program that asks for address reuse.
    SOCKET sharing = newSocket();
    const BOOL on = TRUE;
    setsockopt(sharing, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof(on));
    EXPECT_EQ(bindLoopback(sharing, port), SOCKET_ERROR);
}

TEST_F(ListenSocket, IsExclusiveAndNotInherited) {
    SOCKET s = newSocket();
    ASSERT_FALSE(platform::configureListenSocket(s));
    BOOL exclusive = FALSE;
    int size = sizeof(exclusive);
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<char*>(&exclusive), &size), 0);
    EXPECT_TRUE(exclusive);
    BOOL reuse = TRUE;
    size = sizeof(reuse);
    ASSERT_EQ(getsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<char*>(&reuse), &size), 0);
    EXPECT_FALSE(reuse);
    DWORD flags = 0;
    ASSERT_TRUE(GetHandleInformation(reinterpret_cast<HANDLE>(s), &flags));
    EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
}

// --- the serving lock ------------------------------------------------------------------------

TEST(ServingLock, OneHolderAtATimeAndAProbeSeesIt) {
    Sandbox box("serving lock");
    const std::string path = box / "launcher.lock";
    EXPECT_EQ(platform::probeLock(path), platform::LockState::Free);  // created on the way
    EXPECT_TRUE(GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES);

    std::error_code error;
    std::optional<platform::LockFile> first = platform::takeLock(path, error);
    ASSERT_TRUE(first) << error.message();
    EXPECT_EQ(platform::probeLock(path), platform::LockState::Held);
    // Another handle, even in this same process, cannot take it.
    EXPECT_FALSE(platform::takeLock(path, error));
    EXPECT_EQ(error, std::errc::resource_unavailable_try_again);

    platform::releaseLock(*first);
    platform::releaseLock(*first);  // a second release does nothing
    EXPECT_EQ(platform::probeLock(path), platform::LockState::Free);
    std::optional<platform::LockFile> again = platform::takeLock(path, error);
    ASSERT_TRUE(again) << error.message();
    // Not inheritable: no child process can carry it off.
    DWORD flags = 0;
    ASSERT_TRUE(GetHandleInformation(reinterpret_cast<HANDLE>(again->native), &flags));
    EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
    platform::releaseLock(*again);
}

TEST(ServingLock, WhatIsNoLockFileCannotBeChecked) {
    Sandbox box("no lock");
    CreateDirectoryW(widen(box / "folder.lock").c_str(), nullptr);
    for (const std::string& path : {box / "folder.lock", box / "missing\\launcher.lock", std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(platform::probeLock(path), platform::LockState::Unknown);
        std::error_code error;
        EXPECT_FALSE(platform::takeLock(path, error));
        EXPECT_TRUE(error);
        EXPECT_NE(error, std::errc::resource_unavailable_try_again);
    }
}

TEST(ServingLock, EndsWithItsProcessHoweverItEnds) {
    Sandbox box("lock holder");
    const std::string path = box / "launcher.lock";
    for (const bool terminated : {false, true}) {
        SCOPED_TRACE(terminated ? "terminated" : "ended by itself");
        const std::string ready = box / (terminated ? "terminated.txt" : "ended.txt");
        const std::optional<platform::Process> holder =
            platform::startProcess({ownPath(), {"--hold-lock", path, ready, terminated ? "60000" : "1500"}});
        ASSERT_TRUE(holder);
        for (int waited = 0; waited < 60000 && readFile(ready).empty(); waited += 20) Sleep(20);
        ASSERT_EQ(readFile(ready), "taken");
        EXPECT_EQ(platform::probeLock(path), platform::LockState::Held);
        const HANDLE process = reinterpret_cast<HANDLE>(holder->native);
        if (terminated) TerminateProcess(process, 1);
        EXPECT_FALSE(platform::waitProcess(*holder));
        // The system lets the lock of an ended process go "when it gets to it": give it a moment.
        platform::LockState state = platform::probeLock(path);
        for (int waited = 0; waited < 5000 && state != platform::LockState::Free; waited += 20) {
            Sleep(20);
            state = platform::probeLock(path);
        }
        EXPECT_EQ(state, platform::LockState::Free);
    }
}

// The lock-holder side: "--hold-lock <lock file> <ready file> <milliseconds>": takes the lock,
// writes "taken" (or "failed") to the ready file, then sleeps and ends without letting go.
int holdLockMain() {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv || count < 5) return 2;
    std::error_code error;
    std::optional<platform::LockFile> lock = platform::takeLock(narrow(argv[2]), error);
    writeFile(narrow(argv[3]), lock ? "taken" : "failed");
    Sleep(static_cast<DWORD>(std::stoul(narrow(argv[4]))));
    LocalFree(argv);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--child") == 0) return childMain();
    if (argc >= 2 && std::strcmp(argv[1], "--hold-lock") == 0) return holdLockMain();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
