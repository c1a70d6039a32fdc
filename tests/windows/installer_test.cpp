// The Windows setup, VANTRI-GROCERY-MANAGEMENT-Setup.exe, installed and uninstalled silently for
// the current user the way a shop's computer gets it. Run under Wine in a fresh prefix of its own
// (tests/windows/CMakeLists.txt); each test leaves nothing installed behind it.
//
// The programs come from the environment (paths in the build machine's form are fine):
//   SHOPMORA_SETUP_EXE          the setup under test
//   SHOPMORA_EXE                the shopmora.exe it must install, byte for byte
//   SHOPMORA_FAKE_BROWSER_EXE   a fake browser for starting the installed program
#include "support.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using windows_support::narrow;
using windows_support::readFile;
using windows_support::widen;

// Serves as the display name, the file name of both shortcuts and the name of the default folder.
// The uninstall key below ends in the same words, so the two have to change together.
constexpr const char* kAppName = "Vantri Grocery Management";
constexpr const wchar_t* kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantri Grocery Management";
// A guard against a hang, never a measure of speed.
constexpr DWORD kGuardMs = 120000;

// Holds for files and directories alike.
bool exists(const std::string& path) { return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string environment(const char* name) {
    wchar_t value[32768];
    const DWORD length = GetEnvironmentVariableW(widen(name).c_str(), value, 32768);
    if (length == 0 || length >= 32768) return {};
    wchar_t full[32768];
    // Makes the path absolute, so that it still works when a process is started with another
    // working directory. An unset variable has already returned an empty string, which SetUp then
    // reports.
    const DWORD full_length = GetFullPathNameW(value, 32768, full, nullptr);
    return narrow(std::wstring(full, full_length));
}

std::string knownFolder(int csidl) {
    wchar_t path[MAX_PATH];
    if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return {};
    return narrow(path);
}

// Windows ignores case in paths, so shortcut paths are compared through this. The cast is needed
// because tolower is undefined for negative char values.
std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "major.minor.patch" of a file's version information.
std::string productVersion(const std::string& file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(widen(file).c_str(), &ignored);
    std::vector<char> data(size);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT info_size = 0;
    if (size == 0 || !GetFileVersionInfoW(widen(file).c_str(), 0, size, data.data()) ||
        !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &info_size)) {
        return {};
    }
    // Each half packs two numbers: a dwProductVersionMS of 0x00010004 gives "1.4", and the high
    // word of the other half adds the patch number. The fourth number, in the low word, is left
    // out.
    return std::to_string(HIWORD(info->dwProductVersionMS)) + "." + std::to_string(LOWORD(info->dwProductVersionMS)) + "." +
           std::to_string(HIWORD(info->dwProductVersionLS));
}

// --- processes ---------------------------------------------------------------------------------

// Runs a command line and waits until it and every process it started have ended (an uninstaller
// copies itself elsewhere and runs that copy), then gives the first process's exit status.
std::optional<DWORD> runToEnd(const std::string& command_line) {
    // Processes started by a member of a job join it by default, so the job can count descendants
    // whose handles this function never sees.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    // CreateProcessW may write into the command line, so it needs a buffer of its own that can be
    // changed.
    std::wstring line = widen(command_line);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!job || !CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &startup,
                                &started)) {
        ADD_FAILURE() << "could not start " << command_line << ": error " << GetLastError();
        if (job) CloseHandle(job);
        return std::nullopt;
    }
    // The process is still suspended here. If it ran before joining the job, a child it started
    // early would not be counted, and the wait below could end too soon.
    AssignProcessToJobObject(job, started.hProcess);
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
    std::optional<DWORD> status;
    // If the first process outlasts the guard, status stays empty, which callers can tell apart
    // from any real exit status.
    if (WaitForSingleObject(started.hProcess, kGuardMs) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(started.hProcess, &code);
        status = code;
    }
    // The first process may be gone while its children still work, so this polls until the job has
    // no active process. It has a guard of its own, on top of the one for the first process.
    for (DWORD waited = 0; waited < kGuardMs; waited += 50) {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
        if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof(accounting), nullptr) ||
            accounting.ActiveProcesses == 0) {
            break;
        }
        Sleep(50);
    }
    CloseHandle(started.hProcess);
    CloseHandle(job);
    return status;
}

// One GET of / on a fresh connection; the status, 0 when nothing answered.
int statusOfRoot() {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) return 0;
    const DWORD timeout = 10000;
    // Winsock takes this timeout as a DWORD of milliseconds, not as the timeval that POSIX systems
    // use.
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port is fixed and has to agree with the one on which the installed program serves; the
    // Host header below repeats it.
    address.sin_port = htons(19743);
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    int status = 0;
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
        const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1:19743\r\nConnection: close\r\n\r\n";
        send(s, request.data(), static_cast<int>(request.size()), 0);
        std::string raw;
        char buffer[4096];
        // Reads until the server closes, which the Connection: close header asks for. The receive
        // timeout also ends the loop, and the status is then taken from whatever has arrived.
        for (int n; (n = recv(s, buffer, sizeof(buffer), 0)) > 0;) raw.append(buffer, static_cast<std::size_t>(n));
        // "HTTP/1.1 " is nine characters long, so the status digits are at positions 9 to 11.
        if (raw.rfind("HTTP/1.1 ", 0) == 0 && raw.size() > 12) status = std::stoi(raw.substr(9, 3));
    }
    closesocket(s);
    return status;
}

// --- what an install leaves ----------------------------------------------------------------------

struct Shortcut {
    // The defaulted comparison is exact, including case. That suits comparing two installs;
    // expectInstalledIn goes field by field so that it can ignore case in paths.
    std::string target, arguments, working_directory, icon;
    int icon_index = -1;
    bool operator==(const Shortcut&) const = default;
};

std::optional<Shortcut> readShortcut(const std::string& path) {
    if (!exists(path)) return std::nullopt;
    IShellLinkW* link = nullptr;
    // COM must already be initialised on this thread, which SetUp does before any shortcut is
    // read.
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link)))) {
        return std::nullopt;
    }
    std::optional<Shortcut> out;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        if (SUCCEEDED(file->Load(widen(path).c_str(), STGM_READ))) {
            wchar_t text[MAX_PATH * 2];
            Shortcut shortcut;
            // Compared with S_OK because GetPath can return S_FALSE, which SUCCEEDED would accept
            // although there is no path to read.
            if (link->GetPath(text, MAX_PATH * 2, nullptr, SLGP_RAWPATH) == S_OK) shortcut.target = narrow(text);
            if (SUCCEEDED(link->GetArguments(text, MAX_PATH * 2))) shortcut.arguments = narrow(text);
            if (SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH * 2))) shortcut.working_directory = narrow(text);
            if (SUCCEEDED(link->GetIconLocation(text, MAX_PATH * 2, &shortcut.icon_index))) shortcut.icon = narrow(text);
            // Set only once the file has loaded. An unreadable shortcut therefore gives nullopt,
            // while a field that could not be read is just an empty string.
            out = shortcut;
        }
        file->Release();
    }
    link->Release();
    return out;
}

// Every value of the uninstall entry, as text ("dword:<n>" for numbers); empty when there is none.
std::map<std::string, std::string> uninstallEntry() {
    std::map<std::string, std::string> values;
    HKEY key;
    // The entry is looked up under the current user, not the machine. A missing key gives an empty
    // map, which the tests take to mean "not installed".
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        // Both sizes are in-out: the call replaces them with the actual lengths, so they are set
        // to the full buffer again for each value.
        DWORD name_length = 256;
        BYTE data[4096];
        DWORD data_size = sizeof(data);
        DWORD type = 0;
        if (RegEnumValueW(key, index, name, &name_length, nullptr, &type, data, &data_size) != ERROR_SUCCESS) break;
        if (type == REG_SZ) {
            values[narrow(name)] = narrow(reinterpret_cast<const wchar_t*>(data));
        } else if (type == REG_DWORD) {
            values[narrow(name)] = "dword:" + std::to_string(*reinterpret_cast<const DWORD*>(data));
        } else {
            // A value of another type is recorded by its type number, so it shows up as a
            // difference in the comparison instead of disappearing.
            values[narrow(name)] = "type " + std::to_string(type);
        }
    }
    RegCloseKey(key);
    return values;
}

// What an install left, for comparing one install with another.
struct Installed {
    std::map<std::string, std::string> files;  // name in the folder -> bytes
    // Empty when the shortcut is missing or cannot be read, so losing one also makes two installs
    // unequal.
    std::optional<Shortcut> start_menu, desktop;
    std::map<std::string, std::string> entry;
    bool operator==(const Installed&) const = default;
};

std::map<std::string, std::string> filesIn(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code error;
    // With the error_code, a missing folder gives an empty map instead of an exception. Only the
    // folder's own entries are listed, not those in folders below it.
    for (const auto& item : std::filesystem::directory_iterator(std::filesystem::path(widen(folder)), error)) {
        files[narrow(item.path().filename().wstring())] = readFile(narrow(item.path().wstring()));
    }
    return files;
}

class Installer : public ::testing::Test {
protected:
    // Checks the inputs, then sets up COM for readShortcut and Winsock for statusOfRoot, and works
    // out where an install will appear. A failed ASSERT here skips the test body, but TearDown
    // still runs.
    void SetUp() override {
        setup_ = environment("SHOPMORA_SETUP_EXE");
        program_ = environment("SHOPMORA_EXE");
        fake_browser_ = environment("SHOPMORA_FAKE_BROWSER_EXE");
        ASSERT_TRUE(exists(setup_) && exists(program_) && exists(fake_browser_))
            << "set SHOPMORA_SETUP_EXE, SHOPMORA_EXE and SHOPMORA_FAKE_BROWSER_EXE";
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        local_ = knownFolder(CSIDL_LOCAL_APPDATA);
        start_menu_ = knownFolder(CSIDL_PROGRAMS) + "\\" + kAppName + ".lnk";
        desktop_ = knownFolder(CSIDL_DESKTOPDIRECTORY) + "\\" + kAppName + ".lnk";
        default_folder_ = local_ + "\\Programs\\" + kAppName;
        ASSERT_FALSE(local_.empty());
        // Without this check a test could pass on what an earlier install had left behind.
        ASSERT_TRUE(uninstallEntry().empty()) << "already installed: the prefix is not fresh";

        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        // GetTempPathW ends its result with a backslash, so the name is simply appended. The
        // spaces in it put the quoting of paths to the test as well.
        sandbox_ = narrow(temp) + "shopmora installer test";
        // Also clears a "release" file from an earlier run, which would let the fake browser end
        // as soon as it started.
        std::filesystem::remove_all(std::filesystem::path(widen(sandbox_)));
        std::filesystem::create_directories(std::filesystem::path(widen(sandbox_ + "\\browser log")));
    }

    void TearDown() override {
        // Has to come first: the uninstaller refuses to work while the program is running.
        closeProgram();
        // Whatever the test did, it leaves nothing installed.
        const auto entry = uninstallEntry();
        if (entry.count("QuietUninstallString")) runToEnd(entry.at("QuietUninstallString"));
        std::error_code ignored;
        // The error_code form keeps a failed cleanup from throwing out of TearDown.
        std::filesystem::remove_all(std::filesystem::path(widen(sandbox_)), ignored);
        WSACleanup();
        CoUninitialize();
    }

    std::optional<DWORD> install(const std::string& folder = "") {
        // The folder goes last and without quotes even if it contains spaces: for C:\Shop
        // Programs\Vantri the line ends in /S /D=C:\Shop Programs\Vantri.
        return runToEnd("\"" + setup_ + "\" /S" + (folder.empty() ? "" : " /D=" + folder));
    }

    // Uninstalls the way Windows does it quietly: with the entry's own command.
    std::optional<DWORD> uninstall() {
        const auto entry = uninstallEntry();
        if (!entry.count("QuietUninstallString")) {
            ADD_FAILURE() << "no QuietUninstallString";
            return std::nullopt;
        }
        // The status is that of the first process only, not of the copy that does the removing. A
        // 0 therefore does not prove that anything was removed, and callers check that with
        // expectNothingInstalledIn.
        return runToEnd(entry.at("QuietUninstallString"));
    }

    Installed installed(const std::string& folder) const {
        // Takes files, shortcuts and registry entry together, so a single comparison of two
        // snapshots covers all that an install leaves.
        return {filesIn(folder), readShortcut(start_menu_), readShortcut(desktop_), uninstallEntry()};
    }

    // Everything one install into `folder` must leave.
    void expectInstalledIn(const std::string& folder) const {
        const std::string exe = folder + "\\shopmora.exe";
        const std::string uninstaller = folder + "\\uninstall.exe";
        const auto files = filesIn(folder);
        // Exactly two entries, so a stray file fails the check too. A failed ASSERT leaves only
        // this helper; the calling test goes on.
        ASSERT_EQ(files.size(), 2u) << folder;
        ASSERT_TRUE(files.count("shopmora.exe") && files.count("uninstall.exe"));
        // EXPECT_TRUE on the comparison keeps a mismatch from printing two whole executables into
        // the log.
        EXPECT_TRUE(files.at("shopmora.exe") == readFile(program_)) << "the installed program is not the build's";

        for (const std::string& path : {start_menu_, desktop_}) {
            SCOPED_TRACE(path);
            const auto shortcut = readShortcut(path);
            ASSERT_TRUE(shortcut.has_value());
            EXPECT_EQ(lowerCase(shortcut->target), lowerCase(exe));
            EXPECT_EQ(shortcut->arguments, "");
            EXPECT_EQ(lowerCase(shortcut->working_directory), lowerCase(folder));
            EXPECT_EQ(lowerCase(shortcut->icon), lowerCase(exe));
            EXPECT_EQ(shortcut->icon_index, 0);
        }

        // The entry gives the size in whole kilobytes, rounded down: files of 300000 and 50000
        // bytes make 350000 / 1024, which is written as "dword:341".
        const std::size_t bytes = files.at("shopmora.exe").size() + files.at("uninstall.exe").size();
        const auto entry = uninstallEntry();
        const std::map<std::string, std::string> expected = {
            {"DisplayName", kAppName},
            {"DisplayVersion", productVersion(program_)},
            {"Publisher", "Quorvex"},
            {"DisplayIcon", exe + ",0"},
            {"InstallLocation", folder},
            {"EstimatedSize", "dword:" + std::to_string(bytes / 1024)},
            {"UninstallString", "\"" + uninstaller + "\""},
            {"QuietUninstallString", "\"" + uninstaller + "\" /S"},
            {"NoModify", "dword:1"},
            {"NoRepair", "dword:1"},
        };
        // Comparing the whole map catches a value too many as well as one that is missing or
        // wrong.
        EXPECT_EQ(entry, expected);
        EXPECT_EQ(productVersion(program_).find_first_not_of("0123456789."), std::string::npos);
    }

    void expectNothingInstalledIn(const std::string& folder) const {
        // The folder itself must be gone, not merely emptied.
        EXPECT_FALSE(exists(folder)) << folder;
        EXPECT_FALSE(exists(start_menu_));
        EXPECT_FALSE(exists(desktop_));
        EXPECT_TRUE(uninstallEntry().empty());
    }

    // Starts the installed program as its shortcut does, with a fake browser where it looks first;
    // returns once the "window" is open.
    void startProgram(const Shortcut& shortcut) {
        const std::string edge = sandbox_ + "\\Program Files (x86)\\Microsoft\\Edge\\Application";
        std::filesystem::create_directories(std::filesystem::path(widen(edge)));
        ASSERT_TRUE(CopyFileW(widen(fake_browser_).c_str(), widen(edge + "\\msedge.exe").c_str(), FALSE));
        // The program gets no environment block of its own and inherits this process's, so both
        // variables must be set before CreateProcessW. The program then finds the planted browser,
        // and the browser finds its log folder.
        SetEnvironmentVariableW(L"ProgramFiles(x86)", widen(sandbox_ + "\\Program Files (x86)").c_str());
        SetEnvironmentVariableW(L"SHOPMORA_FAKE_BROWSER_DIR", widen(sandbox_ + "\\browser log").c_str());
        // Quoted because the path contains spaces. Nothing follows it, as the shortcut is expected
        // to carry no arguments.
        std::wstring line = L"\"" + widen(shortcut.target) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION started{};
        ASSERT_TRUE(CreateProcessW(widen(shortcut.target).c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   widen(shortcut.working_directory).c_str(), &startup, &started))
            << GetLastError();
        CloseHandle(started.hThread);
        program_process_ = started.hProcess;
        for (DWORD waited = 0; waited < kGuardMs; waited += 20) {
            // The log folder starts out empty, so the first file in it shows that the fake browser
            // has been started.
            if (!std::filesystem::is_empty(std::filesystem::path(widen(sandbox_ + "\\browser log")))) break;
            // Stops at once if the program has ended, rather than waiting out the guard; the
            // ASSERT below then reports it.
            if (WaitForSingleObject(program_process_, 0) == WAIT_OBJECT_0) break;
            Sleep(20);
        }
        // A wait of zero milliseconds that times out means that the process is still running.
        ASSERT_EQ(WaitForSingleObject(program_process_, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the program ended";
    }

    // Closes the fake browser's window; the program then ends.
    void closeProgram() {
        // Makes a second call harmless: a test may close the program itself, and TearDown calls
        // this again in any case.
        if (!program_process_) return;
        // The file's existence is the signal and its content does not matter. It stays until the
        // sandbox is removed, so startProgram is meant to be called once per test.
        HANDLE release = CreateFileW(widen(sandbox_ + "\\browser log\\release").c_str(), GENERIC_WRITE, 0, nullptr,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (release != INVALID_HANDLE_VALUE) CloseHandle(release);
        if (WaitForSingleObject(program_process_, kGuardMs) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "the installed program did not end when its window closed";
            // A program that hangs is ended by force, so that TearDown can still uninstall it.
            TerminateProcess(program_process_, 1);
        }
        CloseHandle(program_process_);
        program_process_ = nullptr;
        SetEnvironmentVariableW(L"ProgramFiles(x86)", nullptr);
    }

    std::string setup_, program_, fake_browser_;
    std::string local_, start_menu_, desktop_, default_folder_;
    std::string sandbox_;
    // Owned by the fixture: startProgram stores the handle, closeProgram closes it and sets it
    // back to null. Null means that no program is running.
    HANDLE program_process_ = nullptr;
};

TEST_F(Installer, InstallsForTheUserRunsAndInstallsAgainOverItselfUnchanged) {
    EXPECT_LT(readFile(setup_).size(), 1000000u) << "the setup must stay under 1 MB";
    ASSERT_EQ(install(), std::optional<DWORD>(0));
    expectInstalledIn(default_folder_);
    const Installed first = installed(default_folder_);

    // The installed program, started as its Start-menu shortcut starts it, serves the application.
    ASSERT_TRUE(first.start_menu.has_value());
    startProgram(*first.start_menu);
    EXPECT_EQ(statusOfRoot(), 200);
    closeProgram();

    ASSERT_EQ(install(), std::optional<DWORD>(0));
    expectInstalledIn(default_folder_);
    // Nothing may differ after the second install, down to the bytes of the files and every value
    // of the uninstall entry.
    EXPECT_TRUE(installed(default_folder_) == first) << "a second install changed what the first left";
}

TEST_F(Installer, UninstallsEverythingItInstalledAndLeavesTheShopsData) {
    ASSERT_EQ(install(), std::optional<DWORD>(0));
    // The browser profile of the application window, where the shop's data lives.
    const std::string data_folder = local_ + "\\Quorvex\\Shopmora\\BrowserProfile\\Default\\Local Storage";
    const std::string planted = data_folder + "\\planted.txt";
    std::filesystem::create_directories(std::filesystem::path(widen(data_folder)));
    {
        // The inner scope closes the stream, so the text is in the file before the uninstaller
        // runs.
        std::ofstream out(std::filesystem::path(widen(planted)), std::ios::binary);
        out << "the shop's ledger";
    }

    EXPECT_EQ(uninstall(), std::optional<DWORD>(0));
    expectNothingInstalledIn(default_folder_);
    EXPECT_EQ(readFile(planted), "the shop's ledger");
    // The uninstaller must leave this folder alone, so the test removes it for the tests that
    // follow.
    std::filesystem::remove_all(std::filesystem::path(widen(local_ + "\\Quorvex")));
}

TEST_F(Installer, HonoursTheFolderGivenOnTheCommandLine) {
    // Contains a space and lies outside the default location, so it tests both how the setup reads
    // the path and whether the shortcuts and entry follow it.
    const std::string folder = "C:\\Shop Programs\\Vantri";
    ASSERT_EQ(install(folder), std::optional<DWORD>(0));
    expectInstalledIn(folder);
    EXPECT_FALSE(exists(default_folder_));
    EXPECT_EQ(uninstall(), std::optional<DWORD>(0));
    expectNothingInstalledIn(folder);
    // remove deletes a directory only if it is empty, and does nothing if the parent has already
    // gone.
    std::filesystem::remove(std::filesystem::path(widen("C:\\Shop Programs")));
}

TEST_F(Installer, WhileTheApplicationRunsNeitherSetupNorUninstallerTouchesIt) {
    ASSERT_EQ(install(), std::optional<DWORD>(0));
    // Taken before the program starts, as the reference for the comparison after both attempts.
    const Installed before = installed(default_folder_);
    ASSERT_TRUE(before.desktop.has_value());
    startProgram(*before.desktop);

    // The setup stops before changing anything and says so with its exit status.
    EXPECT_EQ(install(), std::optional<DWORD>(2));
    // The uninstaller's first process only starts its copy; the copy stops the same way.
    uninstall();
    EXPECT_TRUE(installed(default_folder_) == before) << "the install was changed while the application ran";
    // Leaving the files alone is not enough: the running program must still answer after both
    // attempts.
    EXPECT_EQ(statusOfRoot(), 200);

    closeProgram();
    // The same command now succeeds, which shows that the running program was what held it back.
    EXPECT_EQ(uninstall(), std::optional<DWORD>(0));
    expectNothingInstalledIn(default_folder_);
}

}  // namespace
