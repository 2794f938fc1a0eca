/*
 * Carries the file, folder, search and device calls over to host system calls and to the emulated
 * machine's I/O manager, with failures reported through the last error. One process-wide table
 * behind one mutex maps handles to open files, searches and devices. CreateFileA sorts device
 * paths from file paths; reading, writing and closing look for a device first and then for a file.
 * Device requests run without the table lock, file reads and writes under it. Share modes are
 * enforced by comparing entries of the table, so opens made outside it are not seen.
 */
#include "platform/win32/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/kernel/io_manager.h"
#include "platform/kernel/machine.h"
#include "platform/registry/value.h"
#include "platform/win32/folders.h"
#include "platform/win32/handle_table.h"
#include "platform/win32/last_error.h"

namespace win32 {

namespace {

namespace fs = std::filesystem;

// One open host file. The entry owns the descriptor, which CloseHandle closes just before erasing
// it.
struct OpenFile {
    // The resolved path from Identity, not the caller's spelling, so that two spellings of one
    // file compare equal.
    fs::path path;
    int fd;
    // The access and share bits as the caller passed them; later opens, reads, writes and deletes
    // are judged by them.
    DWORD access;
    DWORD share;
};

// A device opened through the I/O manager, with the process it was opened as.
struct DeviceFile {
    // Kept because later requests must name the process the handle was opened as, whichever
    // process the calling thread acts for by then.
    PEPROCESS process;
    kernel::Handle handle;
};

// A search is a snapshot: the matches are gathered when it starts, so later changes to the folder
// do not show, and no host folder stays open.
struct Search {
    std::vector<WIN32_FIND_DATAA> entries;
    // Index of the entry the next FindNextFileA returns; once it equals the number of entries, the
    // search is exhausted.
    size_t next = 0;
};

struct Table {
    std::mutex mutex;
    std::map<HANDLE, OpenFile> files;
    std::map<HANDLE, Search> searches;
    std::map<HANDLE, DeviceFile> devices;
    // Handle values count up from here; none is an address.
    uintptr_t nextHandle = 0x2004;

    // The caller must hold the mutex. The three maps draw on one counter that only goes up
    // (0x2004, 0x2008, ...), so a value belongs to one map at most and a closed handle is not
    // handed out again.
    HANDLE NewHandle()
    {
        const HANDLE h = reinterpret_cast<HANDLE>(nextHandle);
        nextHandle += 4;
        return h;
    }
};

// Built on first use, which C++ makes thread-safe, so calls made during static initialisation find
// it ready too.
Table &table()
{
    static Table t;
    return t;
}

// Folds ASCII letters only and ignores the locale; other bytes, such as those of UTF-8 names,
// compare exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Resolves links and dot parts so that one file has one key. The weak form accepts a path whose
// last parts do not exist yet, as when a file is about to be created; if resolving fails, the path
// is used as given.
fs::path Identity(const fs::path &path)
{
    std::error_code error;
    const fs::path c = fs::weakly_canonical(path, error);
    return error ? path : c;
}

// The reason for a failed host call, told apart as the platform tells it.
DWORD ErrorOf(int error, const fs::path &path)
{
    switch (error) {
    // The host has one error for a missing file and a missing folder. An existing parent means
    // that only the last name is missing.
    case ENOENT: {
        std::error_code e;
        return fs::is_directory(path.parent_path(), e) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_ACCESS_DENIED;
    }
}

// A null path and one that HostPath cannot map fail alike, with the last error already set, so
// callers just return their failure value.
std::optional<fs::path> HostPathOrError(LPCSTR path)
{
    const auto host = path != nullptr ? HostPath(path) : std::nullopt;
    if (!host)
        SetLastError(ERROR_PATH_NOT_FOUND);
    return host;
}

// Sharing must hold both ways: the new access must be granted by the earlier open, and the earlier
// access by the new one. If a file is open for writing with FILE_SHARE_READ, a reader that also
// passes only FILE_SHARE_READ passes the first test but fails the second, as it does not allow the
// writer.
bool ShareConflict(const OpenFile &open, DWORD access, DWORD share)
{
    const auto needs = [](DWORD acc, DWORD granted) {
        return ((acc & GENERIC_READ) && !(granted & FILE_SHARE_READ)) ||
               ((acc & GENERIC_WRITE) && !(granted & FILE_SHARE_WRITE));
    };
    return needs(access, open.share) || needs(open.access, share);
}

// "*.*" matches every name, as on the platform; otherwise * and ? without
// regard to case.
bool Matches(std::string_view pattern, std::string_view name)
{
    if (pattern == "*.*")
        return true;
    // star remembers the last * and mark where the text it covers ends. On a mismatch the * takes
    // one more character and matching resumes behind it. For "a*c" and "abcc" the * first grows
    // over "b", then over "bc", until the final c meets the end of the name. Going back to the
    // latest * is enough, so no recursion is needed.
    size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    // The name is used up; what is left of the pattern may only be stars, since these match
    // nothing too.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

FILETIME FileTime(const struct timespec &t)
{
    // 100-nanosecond units since 1601, the platform's epoch.
    constexpr uint64_t epochGap = 11644473600ULL;
    // The host's 1970 epoch is moved back to 1601 and scaled to units: time 0 becomes
    // 116444736000000000, split into high 0x019DB1DE and low 0xD53E8000. Parts below 100
    // nanoseconds are dropped.
    const uint64_t units = (static_cast<uint64_t>(t.tv_sec) + epochGap) * 10000000ULL + t.tv_nsec / 100;
    return {static_cast<DWORD>(units), static_cast<DWORD>(units >> 32)};
}

// Gives no record for a name that would not fit with its terminator, or when stat fails. As stat
// follows links, a link whose target is gone has no record and drops out of a listing.
std::optional<WIN32_FIND_DATAA> FindRecord(const fs::path &path, const std::string &name)
{
    struct stat st {};
    if (name.size() >= MAX_PATH || ::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    WIN32_FIND_DATAA record{};
    const bool folder = S_ISDIR(st.st_mode);
    record.dwFileAttributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (!(st.st_mode & S_IWUSR))
        record.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    record.ftCreationTime = FileTime(st.st_ctim);
    record.ftLastAccessTime = FileTime(st.st_atim);
    record.ftLastWriteTime = FileTime(st.st_mtim);
    // The 64-bit size is split over two fields; a folder leaves both at zero.
    if (!folder) {
        record.nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
        record.nFileSizeLow = static_cast<DWORD>(st.st_size);
    }
    std::memcpy(record.cFileName, name.c_str(), name.size() + 1);
    return record;
}

bool IsDevicePath(LPCSTR path)
{
    return path != nullptr && (std::strncmp(path, "\\\\.\\", 4) == 0 || std::strncmp(path, "\\\\?\\", 4) == 0);
}

// The platform's error number for a device's status.
DWORD ErrorOfStatus(NTSTATUS status)
{
    switch (status) {
    case STATUS_OBJECT_NAME_NOT_FOUND: return ERROR_FILE_NOT_FOUND;
    case STATUS_OBJECT_PATH_NOT_FOUND: return ERROR_PATH_NOT_FOUND;
    case STATUS_ACCESS_DENIED: return ERROR_ACCESS_DENIED;
    case STATUS_SHARING_VIOLATION: return ERROR_SHARING_VIOLATION;
    case STATUS_INVALID_HANDLE: return ERROR_INVALID_HANDLE;
    case STATUS_INVALID_PARAMETER: return ERROR_INVALID_PARAMETER;
    case STATUS_BUFFER_TOO_SMALL: return ERROR_INSUFFICIENT_BUFFER;
    case STATUS_BUFFER_OVERFLOW: return ERROR_MORE_DATA;
    case STATUS_NOT_SUPPORTED: return ERROR_NOT_SUPPORTED;
    case STATUS_INVALID_DEVICE_REQUEST: return ERROR_INVALID_FUNCTION;
    case STATUS_DEVICE_NOT_CONNECTED: return ERROR_DEVICE_NOT_CONNECTED;
    case STATUS_INSUFFICIENT_RESOURCES: return ERROR_NOT_ENOUGH_MEMORY;
    // Statuses not listed become a general failure, so a caller still sees an error.
    default: return ERROR_GEN_FAILURE;
    }
}

HANDLE OpenDevice(LPCSTR path)
{
    kernel::Machine *machine = kernel::Machine::CurrentOrNone();
    // Without a machine there are no devices, so the open fails like that of an unknown device.
    if (machine == nullptr) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const PEPROCESS process = IoGetCurrentProcess();
    const auto opened = machine->Io().Open(process, registry::ToUtf16(path));
    if (!NT_SUCCESS(opened.status)) {
        SetLastError(ErrorOfStatus(opened.status));
        return INVALID_HANDLE_VALUE;
    }
    // The lock is taken only after the I/O manager has opened the device, so driver code run by
    // the open does not run under it.
    Table &t = table();
    const std::lock_guard lock(t.mutex);
    const HANDLE handle = t.NewHandle();
    t.devices[handle] = DeviceFile{process, opened.handle};
    SetLastError(ERROR_SUCCESS);
    return handle;
}

// Returns a copy, so the lock is gone before the request is sent and a slow device does not hold
// up other handles. An empty result just means that the handle is not a device; the last error is
// left alone.
std::optional<DeviceFile> DeviceOf(HANDLE handle)
{
    Table &t = table();
    const std::lock_guard lock(t.mutex);
    const auto it = t.devices.find(handle);
    if (it == t.devices.end())
        return std::nullopt;
    return it->second;
}

// The machine a device handle's requests go to; none (the handle outlived
// its machine) fails them as a bad handle.
kernel::Machine *DeviceMachine()
{
    kernel::Machine *machine = kernel::Machine::CurrentOrNone();
    if (machine == nullptr)
        SetLastError(ERROR_INVALID_HANDLE);
    return machine;
}

// The result of a device request as the file calls report it.
BOOL DeviceResult(const kernel::IoResult &result, LPDWORD moved)
{
    // The count is stored before the status is judged. STATUS_BUFFER_OVERFLOW is no success to
    // NT_SUCCESS, yet its data is valid, so the caller gets the count along with FALSE and
    // ERROR_MORE_DATA.
    if (moved != nullptr)
        *moved = static_cast<DWORD>(result.information);
    if (!NT_SUCCESS(result.status))
        return Fail(ErrorOfStatus(result.status));
    return TRUE;
}

} // namespace

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, LPVOID, DWORD disposition, DWORD, HANDLE)
{
    if (IsDevicePath(path))
        return OpenDevice(path);
    const auto host = HostPathOrError(path);
    if (!host)
        return INVALID_HANDLE_VALUE;
    int flags = 0;
    // O_EXCL makes the host refuse an existing file, which ErrorOf reports as ERROR_FILE_EXISTS.
    // Dispositions without O_CREAT fail on a missing file.
    switch (disposition) {
    case CREATE_NEW: flags = O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags = O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags = O_CREAT; break;
    case TRUNCATE_EXISTING: flags = O_TRUNC; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    // Truncation needs write access; on the host, O_TRUNC with a read-only open has no defined
    // result.
    if ((flags & O_TRUNC) && !(access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    const bool reads = access & GENERIC_READ, writes = access & GENERIC_WRITE;
    // Access with neither bit still opens the host file read-only, but ReadFile checks the stored
    // access and refuses to read from it.
    flags |= reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    Table &t = table();
    // The lock is held from the share check until the entry is stored; otherwise two conflicting
    // opens could both pass the check.
    const std::lock_guard lock(t.mutex);
    const fs::path key = Identity(*host);
    for (const auto &[h, open] : t.files) {
        if (open.path == key && ShareConflict(open, access, share)) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return INVALID_HANDLE_VALUE;
        }
    }
    std::error_code error;
    // Must be asked before the open, which may create the file and so hide whether it was there.
    const bool existed = fs::exists(*host, error);
    // The host would open a folder for reading, so folders are turned away here.
    if (fs::is_directory(*host, error)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // O_CLOEXEC keeps the descriptor out of programs the process starts. The mode applies only to
    // a file created here and is narrowed by the umask.
    const int fd = ::open(host->c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        SetLastError(ErrorOf(errno, *host));
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE handle = t.NewHandle();
    t.files[handle] = OpenFile{key, fd, access, share};
    const bool reportsExisting = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
    // Success sets the last error too: it is how a caller of CREATE_ALWAYS or OPEN_ALWAYS learns
    // that the file was already there.
    SetLastError(reportsExisting && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes, LPDWORD read, LPVOID)
{
    if (const auto device = DeviceOf(file)) {
        kernel::Machine *machine = DeviceMachine();
        if (machine == nullptr)
            return FALSE;
        const auto result = machine->Io().ReadInto(device->process, device->handle,
                                                   std::span(static_cast<uint8_t *>(buffer), bytes));
        return DeviceResult(result, read);
    }
    Table &t = table();
    // Held through the whole read, so that another thread cannot close the descriptor in the
    // middle of it.
    const std::lock_guard lock(t.mutex);
    const auto it = t.files.find(file);
    if (read != nullptr)
        *read = 0;
    if (it == t.files.end() || !(it->second.access & GENERIC_READ))
        return Fail(it == t.files.end() ? ERROR_INVALID_HANDLE : ERROR_ACCESS_DENIED);
    DWORD got = 0;
    // The host may return less than asked, so reading goes on until the buffer is full or the file
    // ends. With 10 bytes left and 16 asked for, the first read gives 10, the next 0, and the call
    // succeeds with 10. At the end of the file it succeeds with 0.
    while (got < bytes) {
        const ssize_t n = ::read(it->second.fd, static_cast<BYTE *>(buffer) + got, bytes - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(ERROR_ACCESS_DENIED);
        if (n == 0)
            break;
        got += static_cast<DWORD>(n);
    }
    if (read != nullptr)
        *read = got;
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID data, DWORD bytes, LPDWORD written, LPVOID)
{
    if (const auto device = DeviceOf(file)) {
        kernel::Machine *machine = DeviceMachine();
        if (machine == nullptr)
            return FALSE;
        const auto result = machine->Io().Write(device->process, device->handle,
                                                std::span(static_cast<const uint8_t *>(data), bytes));
        return DeviceResult(result, written);
    }
    Table &t = table();
    const std::lock_guard lock(t.mutex);
    const auto it = t.files.find(file);
    if (written != nullptr)
        *written = 0;
    if (it == t.files.end() || !(it->second.access & GENERIC_WRITE))
        return Fail(it == t.files.end() ? ERROR_INVALID_HANDLE : ERROR_ACCESS_DENIED);
    DWORD put = 0;
    // Repeats after short writes and interrupted calls. A write that moves nothing counts as a
    // failure, since trying again could loop forever.
    while (put < bytes) {
        const ssize_t n = ::write(it->second.fd, static_cast<const BYTE *>(data) + put, bytes - put);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Fail(ERROR_ACCESS_DENIED);
        put += static_cast<DWORD>(n);
    }
    if (written != nullptr)
        *written = put;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG *distanceHigh, DWORD method)
{
    Table &t = table();
    const std::lock_guard lock(t.mutex);
    // Only files are looked up, so a device handle is refused as invalid.
    const auto it = t.files.find(file);
    if (it == t.files.end() || method > FILE_END) {
        SetLastError(it == t.files.end() ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // Without the high part the distance is a signed 32-bit number.
    const int64_t move = distanceHigh != nullptr
                             ? static_cast<int64_t>(
                                   (static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                   static_cast<uint32_t>(distance))
                             : distance;
    const int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
    // A distance of -1 without a high part moves back one byte; with a high part of 0 the same low
    // bits mean 4294967295 forward. A move to before the start of the file makes lseek fail.
    const off_t at = ::lseek(it->second.fd, move, whence);
    if (at < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh != nullptr)
        *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(at) >> 32);
    // The low half of a valid position can equal INVALID_SET_FILE_POINTER, so a cleared last error
    // is what tells success from failure.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(at);
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh)
{
    Table &t = table();
    const std::lock_guard lock(t.mutex);
    const auto it = t.files.find(file);
    struct stat st {};
    if (it == t.files.end() || ::fstat(it->second.fd, &st) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    if (sizeHigh != nullptr)
        *sizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
    // Cleared for the same reason as in SetFilePointer: a size whose low half is 0xFFFFFFFF looks
    // like INVALID_FILE_SIZE.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(st.st_size);
}

BOOL DeviceIoControl(HANDLE handle, DWORD code, LPVOID input, DWORD inputSize, LPVOID output, DWORD outputSize,
                     LPDWORD returned, LPVOID)
{
    const auto device = DeviceOf(handle);
    // An unknown handle and a missing machine both end up as a null machine, and so as a bad
    // handle.
    kernel::Machine *machine = device ? DeviceMachine() : nullptr;
    if (machine == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    // Null is allowed only with size 0, since the spans below would otherwise cover memory that is
    // not there.
    if ((input == nullptr && inputSize != 0) || (output == nullptr && outputSize != 0))
        return Fail(ERROR_INVALID_PARAMETER);
    const auto result = machine->Io().DeviceControl(device->process, device->handle, code,
                                                    std::span(static_cast<const uint8_t *>(input), inputSize),
                                                    std::span(static_cast<uint8_t *>(output), outputSize));
    return DeviceResult(result, returned);
}

BOOL CloseHandle(HANDLE file)
{
    if (const auto device = DeviceOf(file)) {
        {
            Table &t = table();
            const std::lock_guard lock(t.mutex);
            // The entry goes first, in a scope of its own, so that the lock is released before the
            // device is closed. The mutex is not recursive: a file call made from within that
            // close would deadlock on it.
            t.devices.erase(file);
        }
        // If the machine is already gone, there is nothing left to close and the call still
        // succeeds.
        if (kernel::Machine *machine = kernel::Machine::CurrentOrNone())
            machine->Io().Close(device->process, device->handle);
        return TRUE;
    }
    Table &t = table();
    const std::lock_guard lock(t.mutex);
    const auto it = t.files.find(file);
    // Search handles live in another map and end up here as invalid; FindClose is the call for
    // them.
    if (it == t.files.end())
        return Fail(ERROR_INVALID_HANDLE);
    ::close(it->second.fd);
    t.files.erase(it);
    return TRUE;
}

BOOL DeleteFileA(LPCSTR path)
{
    const auto host = HostPathOrError(path);
    if (!host)
        return FALSE;
    Table &t = table();
    const std::lock_guard lock(t.mutex);
    const fs::path key = Identity(*host);
    // Each open handle to the file must have granted FILE_SHARE_DELETE; one that did not blocks
    // the delete.
    for (const auto &[h, open] : t.files) {
        if (open.path == key && !(open.share & FILE_SHARE_DELETE))
            return Fail(ERROR_SHARING_VIOLATION);
    }
    std::error_code error;
    if (fs::is_directory(*host, error))
        return Fail(ERROR_ACCESS_DENIED);
    if (::unlink(host->c_str()) != 0)
        return Fail(ErrorOf(errno, *host));
    return TRUE;
}

BOOL CreateDirectoryA(LPCSTR path, LPVOID)
{
    const auto host = HostPathOrError(path);
    if (!host)
        return FALSE;
    // For mkdir, ENOENT means a missing parent. It is passed on as ENOTDIR, which ErrorOf maps to
    // ERROR_PATH_NOT_FOUND without looking at the parent.
    if (::mkdir(host->c_str(), 0755) != 0)
        return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrorOf(errno == ENOENT ? ENOTDIR : errno, *host));
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path)
{
    const auto host = HostPathOrError(path);
    if (!host)
        return FALSE;
    // The host removes only empty folders; for others, ENOTEMPTY becomes ERROR_DIR_NOT_EMPTY.
    if (::rmdir(host->c_str()) != 0)
        return Fail(ErrorOf(errno, *host));
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR path)
{
    const auto host = HostPathOrError(path);
    if (!host)
        return INVALID_FILE_ATTRIBUTES;
    // Only the attributes are wanted, so an empty name is passed, which keeps the limit on name
    // length out of play.
    const auto record = FindRecord(*host, "");
    if (!record) {
        // A failed record carries no reason, so it is treated as a missing file, and ErrorOf
        // decides between file and path by the parent.
        SetLastError(ErrorOf(ENOENT, *host));
        return INVALID_FILE_ATTRIBUTES;
    }
    return record->dwFileAttributes;
}

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA *found)
{
    if (pattern == nullptr || found == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string_view text(pattern);
    // Splits at the last separator of either kind: C:\dir\*.txt is cut at index 6 into the folder
    // C:\dir and the name pattern *.txt. A pattern that ends in a separator leaves an empty name
    // pattern, which matches nothing.
    const size_t cut = text.find_last_of("\\/");
    const std::string folder(text.substr(0, cut == std::string_view::npos ? 0 : cut));
    const std::string_view names = cut == std::string_view::npos ? text : text.substr(cut + 1);
    // Two characters are a bare drive such as C:, left over from C:\*, and get their backslash
    // back to name the root folder.
    const auto host = HostPath(folder.size() == 2 ? folder + "\\" : folder);
    std::error_code error;
    if (!host || !fs::is_directory(*host, error)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    Search search;
    // A drive's root folder has no "." or "..".
    if (folder.size() > 2) {
        for (const char *dot : {".", ".."}) {
            if (Matches(names, dot)) {
                if (auto record = FindRecord(*host / dot, dot))
                    search.entries.push_back(*record);
            }
        }
    }
    std::vector<std::string> children;
    for (const auto &entry : fs::directory_iterator(*host, error))
        children.push_back(entry.path().filename().string());
    // The host lists a folder in no fixed order; sorting by bytes makes results repeatable, with
    // upper-case ASCII letters before lower-case ones.
    std::sort(children.begin(), children.end());
    for (const auto &name : children) {
        if (!Matches(names, name))
            continue;
        if (auto record = FindRecord(*host / name, name))
            search.entries.push_back(*record);
    }
    // No match is a failure, not an empty search, so a stored search has at least one entry and
    // taking the first is valid.
    if (search.entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *found = search.entries[0];
    // The first entry is handed out by this call, so FindNextFileA goes on from the second.
    search.next = 1;
    Table &t = table();
    const std::lock_guard lock(t.mutex);
    const HANDLE handle = t.NewHandle();
    t.searches[handle] = std::move(search);
    return handle;
}

BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA *found)
{
    Table &t = table();
    const std::lock_guard lock(t.mutex);
    const auto it = t.searches.find(search);
    if (it == t.searches.end() || found == nullptr)
        return Fail(it == t.searches.end() ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    if (it->second.next >= it->second.entries.size())
        return Fail(ERROR_NO_MORE_FILES);
    *found = it->second.entries[it->second.next++];
    return TRUE;
}

// The mutex is handed over unlocked together with the map of searches, so a file or device handle
// is not found here.
BOOL FindClose(HANDLE search)
{
    Table &t = table();
    return CloseHandleIn(t.mutex, t.searches, search);
}

size_t FileLedger::OpenFiles()
{
    Table &t = table();
    const std::lock_guard lock(t.mutex);
    // Devices count as well, because CloseHandle closes both kinds. The lock keeps the two sizes
    // consistent with each other.
    return t.files.size() + t.devices.size();
}

size_t FileLedger::OpenSearches()
{
    Table &t = table();
    const std::lock_guard lock(t.mutex);
    return t.searches.size();
}

} // namespace win32
