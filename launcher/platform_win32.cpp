// Win32 side of the platform layer. Strings are UTF-8 in the launcher and UTF-16 at the system
// boundary; every call below is a wide-character ("W") one.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>
#include <windows.h>

#include <algorithm>

#include "cmdline.h"
#include "paths.h"
#include "platform.h"

namespace platform {
namespace {

std::error_code systemError(DWORD code) { return {static_cast<int>(code), std::system_category()}; }
std::error_code lastError() { return systemError(::GetLastError()); }

std::wstring widen(std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    if (length > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), length);
    return out;
}

std::string narrow(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(std::max(length, 0)), '\0');
    if (length > 0) ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), length, nullptr, nullptr);
    return out;
}

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Length of the part of `path` that names a root and is never created: "C:\", "C:", "\",
// "\\server\share\" and "\\?\" forms of them. 0 for a path relative to the working directory.
std::size_t rootLength(const std::wstring& path) {
    std::size_t start = 0;
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        start = 8;  // then server\share
    } else if (path.rfind(L"\\\\?\\", 0) == 0) {
        start = 4;  // then C:\ as usual
    } else if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        start = 2;  // then server\share
    } else {
        start = std::wstring::npos;
    }
    if (start == 8 || start == 2) {
        // Skip the server and the share names.
        std::size_t end = start;
        for (int names = 0; names < 2 && end < path.size(); ++names) {
            while (end < path.size() && !isSeparator(path[end])) ++end;
            if (end < path.size()) ++end;
        }
        return end;
    }
    const std::size_t from = start == std::wstring::npos ? 0 : start;
    if (path.size() >= from + 2 && path[from + 1] == L':') {
        return path.size() >= from + 3 && isSeparator(path[from + 2]) ? from + 3 : from + 2;
    }
    if (from < path.size() && isSeparator(path[from])) return from + 1;
    return from;
}

DWORD attributesOf(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()); }

bool isDirectory(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// An absolute PATH entry: a drive with a root ("C:\...") or a UNC share. Anything else ("",
// ".", "bin", "\bin", "C:bin") depends on the working directory or its drive.
bool isAbsolute(std::string_view path) {
    const auto sep = [](char c) { return c == '\\' || c == '/'; };
    if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && sep(path[2])) return true;
    return path.size() >= 3 && sep(path[0]) && sep(path[1]) && !sep(path[2]);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::vector<std::string> splitList(std::string_view list) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string_view::npos) end = list.size();
        std::string item(list.substr(start, end - start));
        // A PATH entry may be quoted as a whole, so that it may hold a ';'.
        item.erase(std::remove(item.begin(), item.end(), '"'), item.end());
        if (!item.empty()) out.push_back(std::move(item));
        start = end + 1;
    }
    return out;
}

// Closes a handle when it goes out of scope.
struct HandleGuard {
    HANDLE handle;
    ~HandleGuard() {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
};

HANDLE openNullDevice(DWORD access) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Opens the lock file at `path`: created when missing, shared with other opens (each one locks
// for itself), not inheritable (no security attributes), with the security of its folder.
HANDLE openLockFile(const std::string& path, std::error_code& error) {
    const std::wstring wide = widen(path);
    if (wide.empty()) {
        error = std::make_error_code(std::errc::invalid_argument);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = lastError();
        return file;
    }
    // A folder or a device of that name opens too, and its lock would mean nothing.
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        error = std::make_error_code(std::errc::permission_denied);
        return INVALID_HANDLE_VALUE;
    }
    error.clear();
    return file;
}

// LockFileEx on the first byte, without waiting. ERROR_LOCK_VIOLATION when held elsewhere.
bool lockFirstByte(HANDLE file, bool exclusive) {
    OVERLAPPED at{};  // offset 0
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;
    if (exclusive) flags |= LOCKFILE_EXCLUSIVE_LOCK;
    return ::LockFileEx(file, flags, 0, 1, 0, &at) != 0;
}

void unlockFirstByte(HANDLE file) {
    OVERLAPPED at{};
    ::UnlockFileEx(file, 0, 1, 0, &at);
}

}  // namespace

std::string getEnv(std::string_view name) {
    const std::wstring wide_name = widen(name);
    if (wide_name.empty()) return {};
    std::wstring value(128, L'\0');
    for (;;) {
        const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) return {};  // not set, or set to ""
        if (length < value.size()) {
            value.resize(length);
            return narrow(value);
        }
        value.resize(length);  // too small: `length` counts the terminating null
    }
}

bool pathExists(const std::string& path) {
    if (path.empty()) return false;
    WIN32_FILE_ATTRIBUTE_DATA data;
    return ::GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data) != 0;
}

std::error_code createDirectories(const std::string& path) {
    std::wstring wide = widen(path);
    if (wide.empty()) return std::make_error_code(std::errc::invalid_argument);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    // Every level below the root, from the top: the ones that exist are passed over.
    for (std::size_t i = rootLength(wide); i <= wide.size(); ++i) {
        if (i < wide.size() && wide[i] != L'\\') continue;
        if (i == 0 || wide[i - 1] == L'\\') continue;  // repeated separator
        const std::wstring level = wide.substr(0, i);
        if (isDirectory(attributesOf(level))) continue;
        if (!::CreateDirectoryW(level.c_str(), nullptr)) {
            const DWORD error = ::GetLastError();
            if (error != ERROR_ALREADY_EXISTS) return systemError(error);
        }
    }
    const DWORD attributes = attributesOf(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES) return lastError();
    if (!isDirectory(attributes)) return std::make_error_code(std::errc::not_a_directory);
    return {};
}

std::string joinPath(const std::vector<std::string_view>& components) {
    return paths::joinWindows(components);
}

std::optional<std::string> findProgram(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/:") != std::string_view::npos) {
        return std::nullopt;
    }
    std::vector<std::string> extensions = splitList(getEnv("PATHEXT"));
    if (extensions.empty()) extensions = {".COM", ".EXE", ".BAT", ".CMD"};

    // A name that already ends in one of the extensions is looked for as it is; any other gets
    // each extension in turn.
    std::vector<std::string> file_names;
    const std::size_t dot = name.rfind('.');
    const bool has_listed_extension =
        dot != std::string_view::npos &&
        std::any_of(extensions.begin(), extensions.end(),
                    [&](const std::string& extension) { return equalsIgnoringCase(name.substr(dot), extension); });
    if (has_listed_extension) {
        file_names.emplace_back(name);
    } else {
        for (const std::string& extension : extensions) file_names.push_back(std::string(name) + extension);
    }

    for (const std::string& directory : splitList(getEnv("PATH"))) {
        if (!isAbsolute(directory)) continue;  // never the working directory, not even as "."
        for (const std::string& file_name : file_names) {
            std::string candidate = paths::joinWindows({directory, file_name});
            const DWORD attributes = attributesOf(widen(candidate));
            if (attributes != INVALID_FILE_ATTRIBUTES && !isDirectory(attributes)) return candidate;
        }
    }
    return std::nullopt;
}

std::optional<Process> startProcess(const Command& command) {
    std::string program = command.program;
    if (program.find_first_of("\\/:") == std::string::npos) {
        std::optional<std::string> found = findProgram(program);
        if (!found) return std::nullopt;
        program = std::move(*found);
    }
    const std::wstring application = widen(program);
    std::wstring command_line = widen(cmdline::commandLine(program, command.args));

    HandleGuard input{openNullDevice(GENERIC_READ)};
    HandleGuard output{openNullDevice(GENERIC_WRITE)};
    if (input.handle == INVALID_HANDLE_VALUE || output.handle == INVALID_HANDLE_VALUE) return std::nullopt;

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.handle;
    startup.StartupInfo.hStdOutput = output.handle;
    startup.StartupInfo.hStdError = output.handle;

    // The child inherits the two null-device handles and nothing else: not the listening socket,
    // not a connection's socket (Winsock makes them inheritable), so that the port is free once
    // the launcher has ended even while the browser lives on.
    HANDLE inherited[] = {input.handle, output.handle};
    SIZE_T list_size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    std::vector<unsigned char> list_storage(list_size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_storage.data());
    bool have_list = list_size > 0 && ::InitializeProcThreadAttributeList(attributes, 1, 0, &list_size);
    if (have_list && !::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                  sizeof(inherited), nullptr, nullptr)) {
        ::DeleteProcThreadAttributeList(attributes);
        have_list = false;
    }
    if (have_list) {
        startup.lpAttributeList = attributes;
    } else {
        // A system without handle lists: the child still starts, inheriting every inheritable
        // handle. The listening socket is not one of them (configureListenSocket).
        startup.StartupInfo.cb = sizeof(STARTUPINFOW);
    }

    // A console program started from this windowless one would get a console window of its own.
    DWORD flags = CREATE_NO_WINDOW;
    if (have_list) flags |= EXTENDED_STARTUPINFO_PRESENT;
    PROCESS_INFORMATION started{};
    const BOOL ok = ::CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, TRUE, flags,
                                     nullptr, nullptr, &startup.StartupInfo, &started);
    if (have_list) ::DeleteProcThreadAttributeList(attributes);
    if (!ok) return std::nullopt;
    ::CloseHandle(started.hThread);
    return Process{reinterpret_cast<std::intptr_t>(started.hProcess)};
}

std::error_code waitProcess(Process process) {
    // -1 is also the pseudo-handle of this very process: never waited for.
    if (process.native == 0 || process.native == -1) return systemError(ERROR_INVALID_HANDLE);
    HandleGuard handle{reinterpret_cast<HANDLE>(process.native)};
    if (::WaitForSingleObject(handle.handle, INFINITE) == WAIT_FAILED) return lastError();
    DWORD exit_code = 0;
    if (!::GetExitCodeProcess(handle.handle, &exit_code)) return lastError();
    return {};
}

void pause(std::chrono::milliseconds duration) {
    ::Sleep(static_cast<DWORD>(std::max<std::chrono::milliseconds::rep>(duration.count(), 0)));
}

std::map<std::string, std::string> systemContentTypes(const std::vector<std::string>& extensions) {
    std::map<std::string, std::string> types;
    for (const std::string& extension : extensions) {
        const std::wstring key = widen(extension);
        DWORD size = 0;
        if (::RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), L"Content Type", RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
                ERROR_SUCCESS ||
            size < sizeof(wchar_t)) {
            continue;
        }
        std::wstring value(size / sizeof(wchar_t), L'\0');
        if (::RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), L"Content Type", RRF_RT_REG_SZ, nullptr, value.data(),
                           &size) != ERROR_SUCCESS) {
            continue;
        }
        value.resize(std::min<std::size_t>(value.size(), size / sizeof(wchar_t)));
        while (!value.empty() && value.back() == L'\0') value.pop_back();
        // The type goes into a response header: a value with a line break or another character
        // a header cannot carry is taken as no registration at all.
        const bool printable = std::all_of(value.begin(), value.end(), [](wchar_t c) { return c >= 0x20 && c < 0x7f; });
        if (!value.empty() && printable) types.emplace(extension, narrow(value));
    }
    return types;
}

bool effectiveUserIsRoot() { return false; }

std::optional<LockFile> takeLock(const std::string& path, std::error_code& error) {
    HANDLE file = openLockFile(path, error);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    if (!lockFirstByte(file, true)) {
        const DWORD code = ::GetLastError();
        error = code == ERROR_LOCK_VIOLATION ? std::make_error_code(std::errc::resource_unavailable_try_again)
                                             : systemError(code);
        ::CloseHandle(file);
        return std::nullopt;
    }
    return LockFile{reinterpret_cast<std::intptr_t>(file)};
}

void releaseLock(LockFile& lock) {
    if (lock.native == -1 || lock.native == 0) return;
    HANDLE file = reinterpret_cast<HANDLE>(lock.native);
    lock.native = -1;
    // Let go explicitly: the system frees the locks of a closed handle only when it gets to it.
    unlockFirstByte(file);
    ::CloseHandle(file);
}

LockState probeLock(const std::string& path) {
    std::error_code error;
    HANDLE file = openLockFile(path, error);
    if (file == INVALID_HANDLE_VALUE) return LockState::Unknown;
    LockState state = LockState::Free;
    if (lockFirstByte(file, false)) {
        unlockFirstByte(file);
    } else {
        state = ::GetLastError() == ERROR_LOCK_VIOLATION ? LockState::Held : LockState::Unknown;
    }
    ::CloseHandle(file);
    return state;
}

void tellUser(std::string_view title, std::string_view text) {
    HANDLE error_output = ::GetStdHandle(STD_ERROR_HANDLE);
    if (error_output != nullptr && error_output != INVALID_HANDLE_VALUE) {
        std::string line(title);
        line += ": ";
        line += text;
        line += "\r\n";
        DWORD written = 0;
        ::WriteFile(error_output, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
    // No owner window: the launcher has none. MB_SETFOREGROUND, since the start came from the
    // user a moment ago and the message must not hide behind other windows.
    ::MessageBoxW(nullptr, widen(text).c_str(), widen(title).c_str(), MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
}

std::error_code configureListenSocket(NativeSocket socket) {
    // Without this, a second socket that sets the address-reuse option could take the same
    // address and port on Windows: with it, the port is this process's alone while it listens.
    const BOOL exclusive = TRUE;
    if (::setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                     reinterpret_cast<const char*>(&exclusive), sizeof(exclusive)) == SOCKET_ERROR) {
        return systemError(static_cast<DWORD>(::WSAGetLastError()));
    }
    // Best effort: startProcess passes children an explicit handle list anyway, and a socket
    // handle under a layered service provider may refuse this.
    ::SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
    return {};
}

}  // namespace platform
