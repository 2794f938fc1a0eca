/*
 * Wraps the platform's file calls for making, testing and listing folders. A folder is tested by
 * really creating a file in it, because that exercises the whole path and its permissions at once.
 * MakeDirectoryPath relies on that test at each level and lets it make the folder when the test
 * fails. Failures come back as plain return values, and nothing is kept between calls except the
 * counter behind the test file names.
 */
#include "camera/common/folders.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/win32/last_error.h"
#include "platform/win32/timing.h"

namespace rvcam::common {

namespace {

// The formatting buffers of these routines held 512 bytes.
constexpr size_t MaxPath = 511;

bool EndsWithBackslash(std::string_view path) { return !path.empty() && path.back() == '\\'; }

// folder + "\" + name, or folder + name when the folder ends with one.
std::string InFolder(std::string_view folder, std::string_view name)
{
    std::string out(folder);
    if (!EndsWithBackslash(folder))
        out += '\\';
    out += name;
    return out;
}

// A test file name that differs from call to call and from process to
// process, made new so that an existing file is never emptied.
HANDLE MakeTestFile(std::string_view folder, std::string &path)
{
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        char name[32];
        // The shift binds tighter than the exclusive-or, so process id, tick count and counter are
        // mixed; the counter changes the name even when two calls fall in the same tick.
        const unsigned salt = static_cast<unsigned>(::getpid()) << 12 ^ win32::GetTickCount() ^ serial++;
        std::snprintf(name, sizeof(name), "~%08X.tmp", salt);
        path = InFolder(folder, name);
        if (path.size() > MaxPath)
            return INVALID_HANDLE_VALUE;
        const HANDLE file = win32::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, win32::CREATE_NEW,
                                               FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a name clash is worth another try. Any other error, such as a missing folder, would
        // come back for every name, so it ends the loop at once.
        if (file != INVALID_HANDLE_VALUE || win32::GetLastError() != win32::ERROR_FILE_EXISTS)
            return file;
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

HANDLE OpenFileForWrite(LPCSTR path)
{
    return win32::CreateFileA(path, GENERIC_WRITE, win32::FILE_SHARE_READ | win32::FILE_SHARE_WRITE, nullptr,
                              win32::CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | win32::FILE_FLAG_RANDOM_ACCESS, nullptr);
}

BOOL MakeDirectory(LPCSTR path) { return win32::CreateDirectoryA(path, nullptr); }

int TestFolderWritable(LPCSTR folder, int create)
{
    if (folder == nullptr)
        return 0;
    std::string path;
    const HANDLE file = MakeTestFile(folder, path);
    if (file != INVALID_HANDLE_VALUE) {
        // The file was opened with no sharing, so it has to be closed before it can be deleted by
        // name.
        win32::CloseHandle(file);
        win32::DeleteFileA(path.c_str());
        return 1;
    }
    if (!create)
        return 0;
    return MakeDirectory(folder) ? 1 : 0;
}

int MakeDirectoryPath(LPCSTR path)
{
    if (path == nullptr)
        return 0;
    const std::string_view text(path);
    if (text.size() > MaxPath)
        return 0;
    std::string prefix;
    bool first = true;
    size_t at = 0;
    while (at <= text.size()) {
        // With no backslash left, find gives npos and the cut falls at the end of the text. For
        // "C:\A" the cuts are 2 and 4, and at then becomes 5, past the size of 4, which ends the
        // loop.
        const size_t cut = std::min(text.find('\\', at), text.size());
        const std::string_view piece = text.substr(at, cut - at);
        at = cut + 1;
        // Doubled and trailing backslashes give empty pieces, which are dropped, so "C:\A\\B\" is
        // walked like "C:\A\B".
        if (piece.empty())
            continue;
        if (first) {
            prefix = piece;
            first = false;
            continue;
        }
        prefix += '\\';
        prefix += piece;
        if (TestFolderWritable(prefix.c_str(), 1) == 0)
            return 0;
    }
    return 1;
}

int ListFolderFiles(LPCSTR folder, int maximum, win32::WIN32_FIND_DATAA *files)
{
    if (folder == nullptr)
        return 0;
    const std::string pattern = InFolder(folder, "*.*");
    if (pattern.size() > MaxPath)
        return 0;
    win32::WIN32_FIND_DATAA found;
    const HANDLE search = win32::FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    do {
        // In a do-while loop, continue goes to the condition, so the search still moves on to the
        // next record.
        if ((found.dwFileAttributes & win32::FILE_ATTRIBUTE_DIRECTORY) || std::string_view(found.cFileName) == ".")
            continue;
        if (files != nullptr && count < maximum)
            files[count] = found;
        // Counted whether copied or not, so the result can exceed maximum; a caller must not use
        // it alone as the number of filled slots.
        ++count;
    } while (win32::FindNextFileA(search, &found));
    win32::FindClose(search);
    return count;
}

} // namespace rvcam::common
