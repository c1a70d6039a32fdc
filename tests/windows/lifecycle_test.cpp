// The whole lifecycle of the real shopmora.exe on Windows (run under Wine): each test plants fake
// browsers (fake_browser.exe copied under a browser's name) in a sandbox that stands for the
// program folders and the user's LOCALAPPDATA, starts the launcher with an environment that points
// there, and watches what it starts, what it answers on 127.0.0.1:19743 and how it ends. The
// executable's own make-up (windowed, static, stripped, icon and version) is checked at the end.
//
// The programs come from the environment (paths in the build machine's form are fine):
//   SHOPMORA_EXE                  the product
//   SHOPMORA_QUICK_HANDOVER_EXE   the same launcher, serving only 3 s after the last connection
//                                 once the page went to the default browser
//   SHOPMORA_FAKE_BROWSER_EXE     the fake browser
//   SHOPMORA_WEB_DIR              the web tree the launcher carries, to compare bytes with
#include "support.h"

#include <ws2tcpip.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr unsigned short kPort = 19743;
// How long a test waits for something that takes well under a second: only a guard against a
// hang, never a measure of speed.
constexpr DWORD kGuardMs = 60000;

// --- text and files --------------------------------------------------------------------------

using windows_support::isDirectory;
using windows_support::narrow;
using windows_support::readFile;
using windows_support::widen;

bool exists(const std::string& path) { return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

void makeDirectories(const std::string& path) { std::filesystem::create_directories(std::filesystem::path(widen(path))); }

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(std::filesystem::path(widen(path)), std::ios::binary) << text;
}

void removeTree(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(widen(path)), ignored);
}

std::string parentOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

// A path from the environment, in Windows form.
std::string programFromEnvironment(const char* name) {
    wchar_t value[MAX_PATH * 4];
    const DWORD length = GetEnvironmentVariableW(widen(name).c_str(), value, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4) return {};
    wchar_t full[MAX_PATH * 4];
    const DWORD full_length = GetFullPathNameW(value, MAX_PATH * 4, full, nullptr);
    return narrow(std::wstring(full, full_length));
}

bool sameFile(const std::string& a, const std::string& b) {
    return CompareStringOrdinal(widen(a).c_str(), -1, widen(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

// --- what a fake browser wrote ---------------------------------------------------------------

struct BrowserStart {
    DWORD pid = 0;
    std::string program;
    std::string cwd;
    std::string line;
    std::map<std::string, std::string> streams;  // stdin, stdout, stderr -> kind
    std::vector<std::string> args;
};

BrowserStart parseStart(DWORD pid, const std::string& text) {
    BrowserStart start;
    start.pid = pid;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        if (key == "program") start.program = value;
        else if (key == "cwd") start.cwd = value;
        else if (key == "line") start.line = value;
        else if (key == "arg") start.args.push_back(value);
        else start.streams[key] = value;
    }
    return start;
}

// --- HTTP over loopback ----------------------------------------------------------------------

struct Response {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string("<absent>") : it->second;
    }
};

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// One request on a fresh connection that the server is asked to close; status 0 when nothing
// answered.
Response get(const std::string& target, const std::string& extra_headers = "") {
    Response response;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return response;
    const DWORD timeout = 10000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kPort);
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        closesocket(s);
        return response;
    }
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:19743\r\n" + extra_headers +
                                "Connection: close\r\n\r\n";
    send(s, request.data(), static_cast<int>(request.size()), 0);
    std::string raw;
    char buffer[16384];
    for (int n; (n = recv(s, buffer, sizeof(buffer), 0)) > 0;) raw.append(buffer, static_cast<std::size_t>(n));
    closesocket(s);

    const std::size_t head_end = raw.find("\r\n\r\n");
    if (head_end == std::string::npos || raw.rfind("HTTP/1.1 ", 0) != 0) return response;
    response.status = std::stoi(raw.substr(9, 3));
    std::istringstream head(raw.substr(0, head_end));
    std::string line;
    std::getline(head, line);  // status line
    while (std::getline(head, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::size_t value = colon + 1;
        while (value < line.size() && line[value] == ' ') ++value;
        response.headers[lower(line.substr(0, colon))] = line.substr(value);
    }
    response.body = raw.substr(head_end + 4);
    return response;
}

// True when this process can take the launcher's address: nobody listens there any more.
bool portIsFree() {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const BOOL exclusive = TRUE;
    setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof(exclusive));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kPort);
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    const bool free = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(s, 1) == 0;
    closesocket(s);
    return free;
}

// --- registry --------------------------------------------------------------------------------

// Sets the "Content Type" of extension keys under HKEY_CLASSES_ROOT for the scope of a test and
// puts back what was there. An empty type removes the value.
class ContentTypeRegistrations {
public:
    explicit ContentTypeRegistrations(const std::map<std::string, std::string>& types) {
        for (const auto& [extension, type] : types) {
            const std::wstring key = widen(extension);
            Saved saved{key, std::nullopt, false};
            HKEY handle;
            saved.key_existed = RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) == ERROR_SUCCESS;
            if (saved.key_existed) RegCloseKey(handle);
            saved.value = read(key);
            saved_.push_back(saved);
            write(key, type.empty() ? std::nullopt : std::optional<std::wstring>(widen(type)));
        }
    }
    ~ContentTypeRegistrations() {
        for (const Saved& saved : saved_) {
            if (!saved.key_existed) {
                RegDeleteKeyW(HKEY_CLASSES_ROOT, saved.key.c_str());
            } else {
                write(saved.key, saved.value);
            }
        }
    }

private:
    struct Saved {
        std::wstring key;
        std::optional<std::wstring> value;
        bool key_existed;
    };

    static std::optional<std::wstring> read(const std::wstring& key) {
        wchar_t buffer[1024];
        DWORD size = sizeof(buffer);
        if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), L"Content Type", RRF_RT_REG_SZ, nullptr, buffer, &size) !=
            ERROR_SUCCESS) {
            return std::nullopt;
        }
        return std::wstring(buffer);
    }

    static void write(const std::wstring& key, const std::optional<std::wstring>& value) {
        if (value) {
            RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), L"Content Type", REG_SZ, value->c_str(),
                            static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t)));
        } else {
            RegDeleteKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), L"Content Type");
        }
    }

    std::vector<Saved> saved_;
};

// --- the fixture -----------------------------------------------------------------------------

// Where the five browser candidates sit, relative to the sandbox, in the launcher's order.
const char* const kCandidates[] = {
    "Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe",
    "Program Files\\Microsoft\\Edge\\Application\\msedge.exe",
    "Users\\Shop Owner\\AppData\\Local\\Microsoft\\Edge\\Application\\msedge.exe",
    "Program Files\\Google\\Chrome\\Application\\chrome.exe",
    "Users\\Shop Owner\\AppData\\Local\\Google\\Chrome\\Application\\chrome.exe",
};

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        shopmora_ = programFromEnvironment("SHOPMORA_EXE");
        quick_handover_ = programFromEnvironment("SHOPMORA_QUICK_HANDOVER_EXE");
        fake_browser_ = programFromEnvironment("SHOPMORA_FAKE_BROWSER_EXE");
        web_ = programFromEnvironment("SHOPMORA_WEB_DIR");
        ASSERT_TRUE(exists(shopmora_) && exists(quick_handover_) && exists(fake_browser_) && isDirectory(web_))
            << "set SHOPMORA_EXE, SHOPMORA_QUICK_HANDOVER_EXE, SHOPMORA_FAKE_BROWSER_EXE and SHOPMORA_WEB_DIR";
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        ASSERT_TRUE(portIsFree()) << "something else holds 127.0.0.1:19743";

        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        root_ = narrow(temp) + "shopmora lifecycle\\" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        resetSandbox();
    }

    void TearDown() override {
        finish();
        removeTree(root_);
        WSACleanup();
    }

    // An empty sandbox: the program folders, the user's folder, the fake browsers' log, the
    // working directory of the launcher and an empty folder for PATH.
    void resetSandbox() {
        finish();
        removeTree(root_);
        for (const char* dir : {"Program Files (x86)", "Program Files", "Users\\Shop Owner\\AppData\\Local",
                                "browser log", "work", "bin"}) {
            makeDirectories(at(dir));
        }
        environment_ = {
            {"ProgramFiles(x86)", at("Program Files (x86)")},
            {"ProgramFiles", at("Program Files")},
            // Wine gives a 64-bit process ProgramFiles from this one, whatever its parent passed.
            {"ProgramW6432", at("Program Files")},
            {"LOCALAPPDATA", at("Users\\Shop Owner\\AppData\\Local")},
            {"PATH", at("bin")},  // so that the system's own URL handler is never reached
            {"SHOPMORA_FAKE_BROWSER_DIR", at("browser log")},
        };
    }

    std::string at(const std::string& relative) const { return root_ + "\\" + relative; }
    std::string candidate(int order) const { return at(kCandidates[order - 1]); }
    std::string profileDirectory() const { return at("Users\\Shop Owner\\AppData\\Local\\Quorvex\\Shopmora\\BrowserProfile"); }

    void plantBrowser(const std::string& path) {
        makeDirectories(parentOf(path));
        ASSERT_TRUE(CopyFileW(widen(fake_browser_).c_str(), widen(path).c_str(), FALSE)) << path;
    }

    // Starts a launcher in the sandbox's working directory with the sandbox's environment. With
    // `error_output`, its standard output and error go to that file (created anew) and it
    // inherits that handle alone; otherwise it has none, as when started from the desktop.
    HANDLE launch(const std::string& program, const std::string& error_output = "") {
        std::map<std::wstring, std::wstring> variables;
        if (wchar_t* block = GetEnvironmentStringsW()) {
            for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1) {
                const std::wstring text(entry);
                const std::size_t equals = text.find(L'=', 1);  // "=C:=C:\..." entries start with '='
                if (equals != std::wstring::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
            }
            FreeEnvironmentStringsW(block);
        }
        for (const auto& [name, value] : environment_) {
            // Variable names are case-insensitive: drop any spelling of the name first.
            for (auto it = variables.begin(); it != variables.end();) {
                it = sameFile(narrow(it->first), name) ? variables.erase(it) : std::next(it);
            }
            if (value) variables[widen(name)] = widen(*value);
        }
        std::vector<std::pair<std::wstring, std::wstring>> sorted(variables.begin(), variables.end());
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            return CompareStringOrdinal(a.first.c_str(), -1, b.first.c_str(), -1, TRUE) == CSTR_LESS_THAN;
        });
        std::wstring block;
        for (const auto& [name, value] : sorted) block += name + L"=" + value + L'\0';
        block += L'\0';

        std::wstring command_line = L"\"" + widen(program) + L"\"";
        STARTUPINFOEXW startup{};
        startup.StartupInfo.cb = sizeof(STARTUPINFOW);
        DWORD flags = CREATE_UNICODE_ENVIRONMENT;
        HANDLE output = INVALID_HANDLE_VALUE;
        std::vector<unsigned char> list_storage;
        auto* list = static_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(nullptr);
        if (!error_output.empty()) {
            SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
            output = CreateFileW(widen(error_output).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
            if (output == INVALID_HANDLE_VALUE) {
                ADD_FAILURE() << "could not create " << error_output;
                return nullptr;
            }
            SIZE_T size = 0;
            InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
            list_storage.resize(size);
            list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_storage.data());
            InitializeProcThreadAttributeList(list, 1, 0, &size);
            UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &output, sizeof(output), nullptr, nullptr);
            startup.StartupInfo.cb = sizeof(startup);
            startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
            startup.StartupInfo.hStdOutput = output;
            startup.StartupInfo.hStdError = output;
            startup.lpAttributeList = list;
            flags |= EXTENDED_STARTUPINFO_PRESENT;
        }
        PROCESS_INFORMATION started{};
        const BOOL ok = CreateProcessW(widen(program).c_str(), command_line.data(), nullptr, nullptr, list != nullptr,
                                       flags, block.data(), widen(at("work")).c_str(), &startup.StartupInfo, &started);
        const DWORD error = GetLastError();
        if (list) DeleteProcThreadAttributeList(list);
        if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
        if (!ok) {
            ADD_FAILURE() << "could not start " << program << ": error " << error;
            return nullptr;
        }
        CloseHandle(started.hThread);
        launched_.push_back(started.hProcess);
        return started.hProcess;
    }

    // The browsers started so far, in no particular order.
    std::vector<BrowserStart> browsers() const {
        std::vector<BrowserStart> out;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(widen(at("browser log\\*.txt")).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return out;
        do {
            const std::string name = narrow(found.cFileName);
            const DWORD pid = static_cast<DWORD>(std::stoul(name.substr(0, name.find('.'))));
            out.push_back(parseStart(pid, readFile(at("browser log\\" + name))));
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return out;
    }

    // Waits until `count` browsers have started, or `launcher` has ended (then no more will).
    std::vector<BrowserStart> waitForBrowsers(std::size_t count, HANDLE launcher) const {
        for (DWORD waited = 0; waited < kGuardMs; waited += 20) {
            std::vector<BrowserStart> started = browsers();
            if (started.size() >= count) return started;
            if (launcher && WaitForSingleObject(launcher, 0) == WAIT_OBJECT_0) return browsers();
            Sleep(20);
        }
        return browsers();
    }

    // The launcher's exit status once it has ended; nullopt if it is still running after the guard.
    static std::optional<DWORD> exitStatus(HANDLE process) {
        if (!process || WaitForSingleObject(process, kGuardMs) != WAIT_OBJECT_0) return std::nullopt;
        DWORD status = 0;
        GetExitCodeProcess(process, &status);
        return status;
    }

    static bool isRunning(HANDLE process) { return process && WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

    // Closes every browser window: the fake browsers end.
    void closeBrowsers() {
        HANDLE release = CreateFileW(widen(at("browser log\\release")).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (release != INVALID_HANDLE_VALUE) CloseHandle(release);
    }

    // Ends whatever the test started: browsers are let go, launchers waited for, and anything
    // still running after the guard is stopped.
    void finish() {
        if (root_.empty()) return;
        closeBrowsers();
        for (const BrowserStart& browser : browsers()) {
            if (HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, browser.pid)) {
                if (WaitForSingleObject(process, kGuardMs) != WAIT_OBJECT_0) TerminateProcess(process, 1);
                CloseHandle(process);
            }
        }
        for (HANDLE process : launched_) {
            if (WaitForSingleObject(process, kGuardMs) != WAIT_OBJECT_0) {
                ADD_FAILURE() << "a launcher was still running after its browsers ended";
                TerminateProcess(process, 1);
            }
            CloseHandle(process);
        }
        launched_.clear();
    }

    std::vector<std::string> appWindowArgs() const {
        return {
            "--app=http://127.0.0.1:19743/",
            "--window-size=1180,760",
            "--window-position=120,70",
            "--user-data-dir=" + profileDirectory(),
            "--no-first-run",
            "--disable-features=Translate",
        };
    }

    std::string shopmora_, quick_handover_, fake_browser_, web_;
    std::string root_;
    std::map<std::string, std::optional<std::string>> environment_;  // nullopt: unset
    std::vector<HANDLE> launched_;
};

// --- the tests -------------------------------------------------------------------------------

TEST_F(Lifecycle, TheWindowCommandReachesTheBrowserWholeAndClosingTheWindowEndsTheRun) {
    // Both the browser's path and the profile path hold spaces.
    plantBrowser(candidate(1));
    HANDLE launcher = launch(shopmora_);
    const std::vector<BrowserStart> started = waitForBrowsers(1, launcher);
    ASSERT_EQ(started.size(), 1u);
    const BrowserStart& browser = started[0];
    EXPECT_TRUE(sameFile(browser.program, candidate(1))) << browser.program;
    EXPECT_EQ(browser.args, appWindowArgs()) << browser.line;
    EXPECT_TRUE(sameFile(browser.cwd, at("work"))) << browser.cwd;
    for (const char* stream : {"stdin", "stdout", "stderr"}) EXPECT_EQ(browser.streams.at(stream), "char") << stream;
    EXPECT_TRUE(isDirectory(profileDirectory()));

    // The window is open: the launcher serves until it closes, then ends with status 0 and frees
    // the port.
    EXPECT_EQ(get("/").status, 200);
    EXPECT_TRUE(isRunning(launcher));
    closeBrowsers();
    EXPECT_EQ(exitStatus(launcher), std::optional<DWORD>(0));
    EXPECT_TRUE(portIsFree());
}

TEST_F(Lifecycle, ServesTheEmbeddedApplicationWithTheSystemsContentTypes) {
    const std::string index = readFile(web_ + "\\index.html");
    const std::string app = readFile(web_ + "\\app.js");
    ASSERT_FALSE(index.empty());
    ASSERT_GT(app.size(), 100u);

    // The usual answers, and how a type registered by the system changes them.
    struct Typed {
        std::string path;
        std::string type;
    };
    const struct {
        const char* name;
        std::map<std::string, std::string> registered;  // "" removes a registration
        std::vector<Typed> expected;
    } cases[] = {
        {"text/plain for .js, as some editors register it, is not taken; text/css gets a charset",
         {{".js", "text/plain"}, {".json", ""}, {".css", "text/css"}, {".html", "text/html"}, {".svg", "image/svg+xml"}},
         {{"/", "text/html; charset=utf-8"},
          {"/app.js", "text/javascript; charset=utf-8"},
          {"/sw.js", "text/javascript; charset=utf-8"},
          {"/config.js", "text/javascript; charset=utf-8"},
          {"/styles.css", "text/css; charset=utf-8"},
          {"/manifest.json", "application/json"},
          {"/assets/icon.svg", "image/svg+xml"},
          {"/assets/rice.svg", "image/svg+xml"}}},
        {"a registered type wins over the built-in one",
         {{".js", "application/javascript"}, {".json", "text/json"}, {".css", "text/css; charset=utf-8"}},
         {{"/app.js", "application/javascript"},
          {"/sw.js", "application/javascript"},
          {"/manifest.json", "text/json; charset=utf-8"},
          {"/styles.css", "text/css; charset=utf-8"}}},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ContentTypeRegistrations registrations(c.registered);
        resetSandbox();
        plantBrowser(candidate(1));
        HANDLE launcher = launch(shopmora_);
        ASSERT_EQ(waitForBrowsers(1, launcher).size(), 1u);
        for (const Typed& t : c.expected) {
            SCOPED_TRACE(t.path);
            const Response r = get(t.path);
            EXPECT_EQ(r.status, 200);
            EXPECT_EQ(r.header("content-type"), t.type);
        }
        closeBrowsers();
        EXPECT_EQ(exitStatus(launcher), std::optional<DWORD>(0));
    }
}

TEST_F(Lifecycle, AnswersOverLoopbackFromTheEmbeddedTree) {
    const std::string index = readFile(web_ + "\\index.html");
    const std::string app = readFile(web_ + "\\app.js");
    plantBrowser(candidate(1));
    HANDLE launcher = launch(shopmora_);
    ASSERT_EQ(waitForBrowsers(1, launcher).size(), 1u);

    const Response root = get("/");
    EXPECT_EQ(root.status, 200);
    EXPECT_EQ(root.body, index);
    EXPECT_EQ(root.header("last-modified"), "<absent>");
    EXPECT_EQ(root.header("etag"), "<absent>");

    const Response script = get("/app.js");
    EXPECT_EQ(script.body, app);

    const Response range = get("/app.js", "Range: bytes=0-9\r\n");
    EXPECT_EQ(range.status, 206);
    EXPECT_EQ(range.body, app.substr(0, 10));

    const struct {
        std::string target;
        int status;
        std::string location;
    } redirects[] = {
        {"/index.html", 301, "./"},
        {"/index.html?lang=en", 301, "./?lang=en"},
        {"/assets", 301, "assets/"},
        {"/app.js/", 301, "../app.js"},
    };
    for (const auto& r : redirects) {
        SCOPED_TRACE(r.target);
        const Response answer = get(r.target);
        EXPECT_EQ(answer.status, r.status);
        EXPECT_EQ(answer.header("location"), r.location);
    }

    const Response listing = get("/assets/");
    EXPECT_EQ(listing.status, 200);
    EXPECT_EQ(listing.header("content-type"), "text/html; charset=utf-8");
    EXPECT_NE(listing.body.find("<a href=\"icon.svg\">icon.svg</a>"), std::string::npos) << listing.body;
    EXPECT_LT(listing.body.find("biscuit.svg"), listing.body.find("turmeric.svg"));

    // Lookups are case-sensitive and the tree's own "web" prefix is not part of any URL, whatever
    // the file system of the machine does with case.
    for (const std::string target : {"/web/app.js", "/App.js", "/APP.JS", "/missing"}) {
        SCOPED_TRACE(target);
        const Response missing = get(target);
        EXPECT_EQ(missing.status, 404);
        EXPECT_EQ(missing.body, "404 page not found\n");
        EXPECT_EQ(missing.header("content-type"), "text/plain; charset=utf-8");
        EXPECT_EQ(missing.header("x-content-type-options"), "nosniff");
    }
    closeBrowsers();
    EXPECT_EQ(exitStatus(launcher), std::optional<DWORD>(0));
}

TEST_F(Lifecycle, ASecondStartOpensOneMoreWindowAndExitsAtOnce) {
    plantBrowser(candidate(1));
    HANDLE first = launch(shopmora_);
    const std::vector<BrowserStart> one = waitForBrowsers(1, first);
    ASSERT_EQ(one.size(), 1u);

    // The first window stays open the whole time: the second launcher does not wait for its own.
    HANDLE second = launch(shopmora_);
    EXPECT_EQ(exitStatus(second), std::optional<DWORD>(0));
    const std::vector<BrowserStart> two = waitForBrowsers(2, nullptr);
    ASSERT_EQ(two.size(), 2u);
    for (const BrowserStart& browser : two) {
        EXPECT_TRUE(sameFile(browser.program, candidate(1))) << browser.program;
        EXPECT_EQ(browser.args, appWindowArgs()) << browser.line;  // same address, same profile
    }

    // The first instance still serves both windows.
    EXPECT_TRUE(isRunning(first));
    EXPECT_EQ(get("/").status, 200);
    closeBrowsers();
    EXPECT_EQ(exitStatus(first), std::optional<DWORD>(0));
}

// Another program listening on 127.0.0.1:19743, as any local program may, without privilege.
class PortHolder {
public:
    PortHolder() {
        socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        SetHandleInformation(reinterpret_cast<HANDLE>(socket_), HANDLE_FLAG_INHERIT, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(kPort);
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        listening_ = bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                     listen(socket_, 8) == 0;
    }
    ~PortHolder() { closesocket(socket_); }
    bool listening() const { return listening_; }
    // True when a connection is waiting (the holder never accepts).
    bool wasConnected() const {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket_, &readable);
        timeval none{0, 0};
        return select(0, &readable, nullptr, nullptr, &none) == 1;
    }

private:
    SOCKET socket_ = INVALID_SOCKET;
    bool listening_ = false;
};

// Closes any message box that `process` shows (on Windows; under Wine without a display none
// appears, and MessageBoxW returns at once). Returns how many it closed.
int dismissMessageBoxes(HANDLE process) {
    struct Search {
        DWORD pid;
        int closed;
    } search{GetProcessId(process), 0};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto* s = reinterpret_cast<Search*>(context);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t kind[16] = {};
            GetClassNameW(window, kind, 16);
            if (owner == s->pid && std::wstring(kind) == L"#32770") {
                PostMessageW(window, WM_COMMAND, IDOK, 0);
                ++s->closed;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.closed;
}

const std::string kRefusal =
    "Shopmora: Shopmora cannot start: another program on this computer is using its port, 19743. "
    "Close that program, or restart the computer, and then start Shopmora again.\r\n";

TEST_F(Lifecycle, APortHeldByAnotherProgramGetsNoWindowButAMessage) {
    const struct {
        const char* name;
        bool folder_blocked;  // a file where the lock's folder should be: the lock cannot be checked
    } cases[] = {{"nobody holds the lock", false}, {"the lock's folder cannot be made", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetSandbox();
        plantBrowser(candidate(1));
        plantBrowser(at("bin\\rundll32.exe"));
        if (c.folder_blocked) writeText(at("Users\\Shop Owner\\AppData\\Local\\Quorvex"), "x");
        PortHolder holder;
        ASSERT_TRUE(holder.listening());

        HANDLE launcher = launch(shopmora_, at("launcher output.txt"));
        ASSERT_NE(launcher, nullptr);
        // It ends by itself once the message is dismissed: on Windows this test dismisses it.
        int dismissed = 0;
        for (DWORD waited = 0; waited < kGuardMs && isRunning(launcher); waited += 50) {
            dismissed += dismissMessageBoxes(launcher);
            Sleep(50);
        }
        EXPECT_EQ(exitStatus(launcher), std::optional<DWORD>(0));
        EXPECT_EQ(readFile(at("launcher output.txt")), kRefusal) << dismissed << " message box(es) closed";
        EXPECT_TRUE(browsers().empty());
        EXPECT_FALSE(isDirectory(profileDirectory()));  // the window command was never even made
        EXPECT_FALSE(holder.wasConnected());
    }
}

TEST_F(Lifecycle, TwoStartsAtOnceEndWithOneServingCopyAndTwoWindows) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        resetSandbox();
        plantBrowser(candidate(1));
        HANDLE a = launch(shopmora_, at("a output.txt"));
        HANDLE b = launch(shopmora_, at("b output.txt"));
        ASSERT_EQ(waitForBrowsers(2, nullptr).size(), 2u);
        // One of them was the second start and ends at once; the other serves both windows.
        for (DWORD waited = 0; waited < kGuardMs && isRunning(a) && isRunning(b); waited += 20) Sleep(20);
        HANDLE second = isRunning(a) ? b : a;
        HANDLE serving = isRunning(a) ? a : b;
        EXPECT_EQ(exitStatus(second), std::optional<DWORD>(0));
        EXPECT_TRUE(isRunning(serving));
        EXPECT_EQ(get("/").status, 200);
        for (const BrowserStart& browser : browsers()) EXPECT_EQ(browser.args, appWindowArgs()) << browser.line;
        closeBrowsers();
        EXPECT_EQ(exitStatus(serving), std::optional<DWORD>(0));
        EXPECT_EQ(readFile(at("a output.txt")) + readFile(at("b output.txt")), "");
        EXPECT_EQ(browsers().size(), 2u);
    }
}

TEST_F(Lifecycle, AStartRightAfterACloseServesAndIsKnownAsTheUsersOwn) {
    for (const bool terminated : {false, true}) {
        SCOPED_TRACE(terminated ? "the first copy was terminated" : "the first copy closed with its window");
        resetSandbox();
        plantBrowser(candidate(1));
        HANDLE first = launch(shopmora_);
        ASSERT_EQ(waitForBrowsers(1, first).size(), 1u);
        EXPECT_EQ(get("/").status, 200);
        if (terminated) {
            TerminateProcess(first, 1);  // its window stays open
            EXPECT_EQ(exitStatus(first), std::optional<DWORD>(1));
        } else {
            closeBrowsers();
            EXPECT_EQ(exitStatus(first), std::optional<DWORD>(0));
            // The next windows must stay open.
            DeleteFileW(widen(at("browser log\\release")).c_str());
        }

        // The first copy's browser is on the record still (and, after termination, still open).
        HANDLE again = launch(shopmora_, at("again output.txt"));
        ASSERT_EQ(waitForBrowsers(2, again).size(), 2u);
        EXPECT_EQ(get("/").status, 200);
        EXPECT_TRUE(isRunning(again));
        const std::size_t before = browsers().size();

        // It holds the lock: one more start is a second start, not a refusal.
        HANDLE third = launch(shopmora_, at("third output.txt"));
        EXPECT_EQ(exitStatus(third), std::optional<DWORD>(0));
        EXPECT_EQ(waitForBrowsers(before + 1, nullptr).size(), before + 1);
        EXPECT_EQ(readFile(at("again output.txt")) + readFile(at("third output.txt")), "");
        closeBrowsers();
        EXPECT_EQ(exitStatus(again), std::optional<DWORD>(0));
    }
}

TEST_F(Lifecycle, TheFirstExistingCandidateWins) {
    const struct {
        const char* name;
        std::vector<int> planted;
        int winner;
        bool no_x86 = false;  // ProgramFiles(x86) empty, as on a 32-bit system
    } cases[] = {
        {"all five", {1, 2, 3, 4, 5}, 1},
        {"Edge under both program folders", {1, 2}, 1},
        {"Edge under ProgramFiles only", {2, 4, 5}, 2},
        {"Edge for the user beats Chrome for all users", {3, 4}, 3},
        {"Chrome for all users", {4, 5}, 4},
        {"Chrome for the user only", {5}, 5},
        {"no ProgramFiles(x86): the first candidate is Edge under ProgramFiles", {2, 3}, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetSandbox();
        if (c.no_x86) environment_["ProgramFiles(x86)"] = "";
        for (int order : c.planted) plantBrowser(candidate(order));
        HANDLE launcher = launch(shopmora_);
        const std::vector<BrowserStart> started = waitForBrowsers(1, launcher);
        ASSERT_EQ(started.size(), 1u);
        EXPECT_TRUE(sameFile(started[0].program, candidate(c.winner))) << started[0].program;
        closeBrowsers();
        EXPECT_EQ(exitStatus(launcher), std::optional<DWORD>(0));
    }
}

TEST_F(Lifecycle, ACandidateThatCannotStartEndsTheRunAtOnce) {
    // A folder named msedge.exe wins the search; its start fails, and no other candidate is tried.
    makeDirectories(candidate(1));
    plantBrowser(candidate(4));
    HANDLE launcher = launch(shopmora_);
    EXPECT_EQ(exitStatus(launcher), std::optional<DWORD>(0));
    EXPECT_TRUE(browsers().empty());
    EXPECT_TRUE(isDirectory(profileDirectory()));
    EXPECT_TRUE(portIsFree());
}

TEST_F(Lifecycle, WithoutABrowserTheDefaultBrowserGetsTheAddressThroughTheUrlHandler) {
    // Chrome under ProgramFiles(x86) is not a candidate. The URL handler is found through PATH;
    // the copy in the working directory is never started.
    plantBrowser(at("Program Files (x86)\\Google\\Chrome\\Application\\chrome.exe"));
    plantBrowser(at("bin\\rundll32.exe"));
    plantBrowser(at("work\\rundll32.exe"));
    environment_["PATHEXT"] = ".COM;.EXE";

    HANDLE launcher = launch(quick_handover_);
    const std::vector<BrowserStart> started = waitForBrowsers(1, launcher);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(sameFile(started[0].program, at("bin\\rundll32.exe"))) << started[0].program;
    EXPECT_EQ(started[0].args, (std::vector<std::string>{"url.dll,FileProtocolHandler", "http://127.0.0.1:19743/"}));
    EXPECT_TRUE(isDirectory(profileDirectory()));

    // The default browser finds the page served, although the handler's process is gone.
    EXPECT_EQ(get("/").status, 200);

    // Once nothing has connected for a while the launcher ends, while the handler lives on: the
    // port is free all the same, since no handle of the launcher's went to the child.
    EXPECT_EQ(exitStatus(launcher), std::optional<DWORD>(0));
    HANDLE handler = OpenProcess(SYNCHRONIZE, FALSE, started[0].pid);
    EXPECT_TRUE(isRunning(handler));
    if (handler) CloseHandle(handler);
    EXPECT_TRUE(portIsFree());
    EXPECT_EQ(browsers().size(), 1u);
}

// --- the executable itself ------------------------------------------------------------------

// Reads a field of the PE image: the headers are checked before anything is read through them.
struct PeImage {
    std::string bytes;
    const IMAGE_NT_HEADERS64* nt = nullptr;

    explicit PeImage(const std::string& path) : bytes(readFile(path)) {
        if (bytes.size() < sizeof(IMAGE_DOS_HEADER)) return;
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
        if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew <= 0 ||
            bytes.size() < static_cast<std::size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS64)) {
            return;
        }
        nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(bytes.data() + dos->e_lfanew);
        if (nt->Signature != IMAGE_NT_SIGNATURE) nt = nullptr;
    }

    // The file offset of a relative virtual address, or 0.
    std::size_t offsetOf(DWORD rva) const {
        // The section table follows the optional header (what IMAGE_FIRST_SECTION computes).
        const auto* section = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
            reinterpret_cast<const char*>(&nt->OptionalHeader) + nt->FileHeader.SizeOfOptionalHeader);
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
            if (rva >= section->VirtualAddress && rva < section->VirtualAddress + section->SizeOfRawData) {
                return section->PointerToRawData + (rva - section->VirtualAddress);
            }
        }
        return 0;
    }

    std::vector<std::string> importedLibraries() const {
        std::vector<std::string> out;
        const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        std::size_t offset = offsetOf(directory.VirtualAddress);
        while (offset != 0 && offset + sizeof(IMAGE_IMPORT_DESCRIPTOR) <= bytes.size()) {
            const auto* import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(bytes.data() + offset);
            if (import->Name == 0) break;
            const std::size_t name = offsetOf(import->Name);
            if (name == 0 || name >= bytes.size()) break;
            out.emplace_back(bytes.c_str() + name);
            offset += sizeof(IMAGE_IMPORT_DESCRIPTOR);
        }
        return out;
    }
};

std::string versionString(const std::string& path, const wchar_t* name) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(widen(path).c_str(), &ignored);
    if (size == 0) return "<no version information>";
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(widen(path).c_str(), 0, size, data.data())) return "<unreadable>";
    wchar_t* value = nullptr;
    UINT length = 0;
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) || !value) return "<absent>";
    return narrow(std::wstring(value, length > 0 ? length - 1 : 0));
}

TEST(Executable, IsAWindowedProgramThatNeedsOnlyTheSystemsOwnLibraries) {
    const std::string shopmora = programFromEnvironment("SHOPMORA_EXE");
    const PeImage image(shopmora);
    ASSERT_NE(image.nt, nullptr) << shopmora;
    EXPECT_EQ(image.nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
    EXPECT_EQ(image.nt->FileHeader.PointerToSymbolTable, 0u) << "not stripped";

    // Statically linked: no compiler runtime beside it, every library is one of System32's.
    wchar_t system[MAX_PATH];
    const std::string system_dir = narrow(std::wstring(system, GetSystemDirectoryW(system, MAX_PATH)));
    const std::vector<std::string> libraries = image.importedLibraries();
    EXPECT_FALSE(libraries.empty());
    for (const std::string& library : libraries) {
        SCOPED_TRACE(library);
        EXPECT_TRUE(exists(system_dir + "\\" + library));
        EXPECT_EQ(lower(library).find("libstdc++"), std::string::npos);
        EXPECT_EQ(lower(library).find("winpthread"), std::string::npos);
        EXPECT_EQ(lower(library).find("libgcc"), std::string::npos);
    }
}

TEST(Executable, CarriesTheProductsVersionAndAMultiSizeIcon) {
    const std::string shopmora = programFromEnvironment("SHOPMORA_EXE");
    EXPECT_EQ(versionString(shopmora, L"ProductName"), "Shopmora");
    EXPECT_EQ(versionString(shopmora, L"ProductVersion"), "1.0.0");
    EXPECT_EQ(versionString(shopmora, L"FileVersion"), "1.0.0");
    EXPECT_EQ(versionString(shopmora, L"OriginalFilename"), "shopmora.exe");

    HMODULE module = LoadLibraryExW(widen(shopmora).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    // The icon group: a header of three words, then one 14-byte entry per size (width 0 means 256).
    const auto resource_id = [](ULONG_PTR id) { return reinterpret_cast<LPCWSTR>(id); };  // MAKEINTRESOURCEW
    HRSRC group = FindResourceW(module, resource_id(1), resource_id(14));                 // RT_GROUP_ICON
    ASSERT_NE(group, nullptr);
    const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(module, group)));
    const DWORD size = SizeofResource(module, group);
    ASSERT_TRUE(data && size >= 6);
    const unsigned count = data[4] | (data[5] << 8);
    ASSERT_GE(size, 6 + count * 14);
    std::vector<int> widths;
    for (unsigned i = 0; i < count; ++i) widths.push_back(data[6 + i * 14] == 0 ? 256 : data[6 + i * 14]);
    for (int wanted : {16, 24, 32, 48, 256}) {
        EXPECT_NE(std::find(widths.begin(), widths.end(), wanted), widths.end()) << wanted;
    }
    FreeLibrary(module);
}

}  // namespace
