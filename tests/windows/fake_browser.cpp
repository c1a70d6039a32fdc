// A stand-in for a browser in the launcher's lifecycle tests: a windowed program (no console) that
// writes down how it was started, then stays until the test lets it go, the way an application
// window stays until the user closes it. Planted under a browser's name (msedge.exe, chrome.exe,
// rundll32.exe) wherever the test wants one.
//
// It reads the environment variable SHOPMORA_FAKE_BROWSER_DIR, a directory, and writes the file
// <pid>.txt there (written under another name and then renamed, so that a reader never sees half
// of it), one "key=value" line each:
//   program=<its own path>
//   cwd=<its working directory>
//   stdin=<kind>, stdout=<kind>, stderr=<kind>   ("char" for the null device; see handleKind)
//   line=<the command line as the process got it>
//   arg=<argument>   once per argument after the program, as CommandLineToArgvW splits that line
// It ends when <dir>\release exists, or after two minutes in any case, so that a test that fails
// halfway leaves nothing running for long. Without the variable it ends at once.
#include "support.h"

#include <shellapi.h>

#include <string>

namespace {

using windows_support::handleKind;
using windows_support::narrow;

std::wstring environment(const wchar_t* name) {
    wchar_t buffer[32768];
    const DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
    return length > 0 && length < 32768 ? std::wstring(buffer, length) : std::wstring();
}

}  // namespace

int main() {
    const std::wstring dir = environment(L"SHOPMORA_FAKE_BROWSER_DIR");
    if (dir.empty()) return 0;

    wchar_t buffer[32768];
    std::string record;
    const DWORD module_length = GetModuleFileNameW(nullptr, buffer, 32768);
    record += "program=" + narrow(std::wstring(buffer, module_length)) + "\n";
    const DWORD cwd_length = GetCurrentDirectoryW(32768, buffer);
    record += "cwd=" + narrow(std::wstring(buffer, cwd_length)) + "\n";
    record += std::string("stdin=") + handleKind(STD_INPUT_HANDLE) + "\n";
    record += std::string("stdout=") + handleKind(STD_OUTPUT_HANDLE) + "\n";
    record += std::string("stderr=") + handleKind(STD_ERROR_HANDLE) + "\n";
    record += "line=" + narrow(GetCommandLineW()) + "\n";
    int count = 0;
    if (wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) record += "arg=" + narrow(argv[i]) + "\n";
        LocalFree(argv);
    }

    const std::wstring name = dir + L"\\" + std::to_wstring(GetCurrentProcessId());
    const std::wstring partial = name + L".part";
    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || !MoveFileExW(partial.c_str(), (name + L".txt").c_str(), MOVEFILE_REPLACE_EXISTING)) return 1;

    const std::wstring release = dir + L"\\release";
    for (int waited = 0; waited < 120000; waited += 20) {
        if (GetFileAttributesW(release.c_str()) != INVALID_FILE_ATTRIBUTES) break;
        Sleep(20);
    }
    return 0;
}
