/*
 * Drives the Win32 file, search and folder calls end to end and checks return values, last errors
 * and the host files behind them. The fixture supplies disk_, whose drive folder stands behind
 * "C:" and whose windows folder stands behind "C:\WINDOWS". Tests plant files on the host side
 * through Disk::Write, then reach them by user-mode names that often differ in case. Most checks
 * are tables of cases, and where rows share a file their order matters.
 */
#include "platform/win32/files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/testing/kernel_test.h"
#include "platform/win32/folders.h"
#include "platform/win32/last_error.h"
#include "platform/win32/testing/disk.h"
#include "platform/win32/version.h"

namespace win32 {
namespace {

namespace fs = std::filesystem;

// Makes a single read of up to 64 bytes from the current file pointer, so the result is the rest
// of a short file and the pointer ends up after it. At the end of the file the read succeeds with
// got at 0, which gives "".
std::string ReadAll(HANDLE file)
{
    std::string text(64, '\0');
    DWORD got = 0;
    EXPECT_EQ(ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &got, nullptr), TRUE);
    text.resize(got);
    return text;
}

using FilesTest = testing::UserModeTest;

TEST_F(FilesTest, StillFileTheDriverWroteIsReadUnderAnotherSpelling)
{
    testing::Disk::Write(disk_.windows / "twain_32" / "Orvanta" / "RV2040B" / "SnapRaw.dat", "still");
    // The kernel name and the drive-letter name must meet in one host path, although neither
    // spelling of the second matches the case written to disk.
    EXPECT_EQ(machine().Files().HostPath(u"\\SystemRoot\\twain_32\\Orvanta\\RV2040B\\SnapRaw.dat"),
              HostPath("c:\\windows\\TWAIN_32\\orvanta\\rv2040b\\snapraw.dat"));

    HANDLE file = CreateFileA("C:\\WINDOWS\\TWAIN_32\\Orvanta\\rv2040b\\snapraw.dat", GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(file, nullptr), 5u);
    EXPECT_EQ(ReadAll(file), "still");
    EXPECT_EQ(CloseHandle(file), TRUE);
    // The first close ends the handle, so closing it again has to fail.
    EXPECT_EQ(CloseHandle(file), FALSE);
}

TEST_F(FilesTest, PathsMapOntoTheirRootsOrAreRefused)
{
    // "c:/windows/New/" shows the whole route: slashes are turned, the last one is dropped,
    // "\windows" matches the Windows folder without regard to case, and "\New" is looked up below
    // it. "C:\WINDOWSX\a" shares those letters but has no separator after them, so it stays on the
    // drive. The rows without a host path cover dot names, a stream colon, paths that are not full
    // and a drive with no folder.
    const struct {
        const char *path;
        std::optional<fs::path> host;
    } cases[] = {
        {"C:\\WINDOWS", disk_.windows},
        {"c:/windows/New/", disk_.windows / "New"},
        {"C:\\WINDOWSX\\a", disk_.drive / "WINDOWSX" / "a"},
        {"C:\\", disk_.drive},
        {"C:\\Documents and Settings\\x.txt", disk_.drive / "Documents and Settings" / "x.txt"},
        {"C:\\a\\..\\..\\etc", std::nullopt},
        {"C:\\a\\.\\b", std::nullopt},
        {"C:\\a:stream", std::nullopt},
        {"C:relative", std::nullopt},
        {"relative\\x", std::nullopt},
        {"D:\\x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HostPath(c.path), c.host) << c.path;
}

TEST_F(FilesTest, DispositionsCreateOpenAndTruncateAsAsked)
{
    testing::Disk::Write(disk_.drive / "old.txt", "old text");
    // The rows run in order on one disk: CREATE_ALWAYS empties old.txt, so it has to follow the
    // rows that expect "old text". contentAfter is compared only when the open succeeds.
    const struct {
        const char *path;
        DWORD disposition;
        bool opens;
        DWORD error;
        const char *contentAfter;
    } cases[] = {
        {"C:\\old.txt", CREATE_NEW, false, ERROR_FILE_EXISTS, "old text"},
        {"C:\\old.txt", OPEN_EXISTING, true, ERROR_SUCCESS, "old text"},
        {"C:\\old.txt", OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old text"},
        {"C:\\OLD.TXT", CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
        {"C:\\missing.txt", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"C:\\no\\such\\file.txt", CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND, nullptr},
        {"C:\\new.txt", CREATE_NEW, true, ERROR_SUCCESS, ""},
        {"C:\\", OPEN_EXISTING, false, ERROR_ACCESS_DENIED, nullptr},
    };
    for (const auto &c : cases) {
        // The marker value proves that CreateFileA sets the last error itself on success too:
        // ERROR_SUCCESS for a plain open, ERROR_ALREADY_EXISTS when OPEN_ALWAYS or CREATE_ALWAYS
        // met an existing file.
        SetLastError(12345);
        // A share mode of 0 keeps out other opens, so each handle must be closed before the next
        // row uses the same file.
        HANDLE file = CreateFileA(c.path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens) << c.path << " " << c.disposition;
        EXPECT_EQ(GetLastError(), c.error) << c.path << " " << c.disposition;
        if (file != INVALID_HANDLE_VALUE) {
            EXPECT_EQ(ReadAll(file), c.contentAfter);
            CloseHandle(file);
        }
    }
}

TEST_F(FilesTest, WritesAndSeeksLandWhereAsked)
{
    HANDLE file = CreateFileA("C:\\data.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_FLAG_RANDOM_ACCESS, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_EQ(WriteFile(file, "0123456789", 10, &written, nullptr), TRUE);
    EXPECT_EQ(written, 10u);
    // Four back from the end of 10 bytes is offset 6, and the read from there yields the last four
    // digits.
    EXPECT_EQ(SetFilePointer(file, -4, nullptr, FILE_END), 6u);
    EXPECT_EQ(ReadAll(file), "6789");
    EXPECT_EQ(SetFilePointer(file, 2, nullptr, FILE_BEGIN), 2u);
    EXPECT_EQ(WriteFile(file, "ab", 2, &written, nullptr), TRUE);
    // The two bytes written at offset 2 leave the pointer at 4, so -2 from the current position is
    // 2 again. The file now holds "01ab456789", which reads as "ab456789" from there.
    EXPECT_EQ(SetFilePointer(file, -2, nullptr, FILE_CURRENT), 2u);
    EXPECT_EQ(ReadAll(file), "ab456789");
    // A target before the start of the file is refused.
    EXPECT_EQ(SetFilePointer(file, -100, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    CloseHandle(file);

    // The first handle shared nothing, so this open depends on the close above.
    HANDLE readOnly = CreateFileA("C:\\data.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(WriteFile(readOnly, "x", 1, &written, nullptr), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(readOnly);
}

TEST_F(FilesTest, SharingIsCheckedBetweenOpens)
{
    testing::Disk::Write(disk_.drive / "shared.txt", "x");
    // Sharing is judged both ways: a later open's access must be allowed by this handle's share
    // mode, and this handle's write access by the later open's share mode. The second row below
    // fails the latter check, the third the former.
    HANDLE writer = CreateFileA("C:\\shared.txt", GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    const struct {
        DWORD access;
        DWORD share;
        bool opens;
    } cases[] = {
        {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {GENERIC_READ, FILE_SHARE_READ, false}, // the writer's write is not shared
        {GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
    };
    for (const auto &c : cases) {
        // The other spelling shows that the check follows the file, not the text of its name.
        HANDLE other = CreateFileA("c:\\SHARED.TXT", c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(other != INVALID_HANDLE_VALUE, c.opens) << c.access << " " << c.share;
        if (other != INVALID_HANDLE_VALUE)
            CloseHandle(other);
        else
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    // Deleting needs every open handle to share deletion, which the writer did not, so it works
    // only after the close.
    EXPECT_EQ(DeleteFileA("C:\\shared.txt"), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(writer);
    EXPECT_EQ(DeleteFileA("C:\\shared.txt"), TRUE);
    EXPECT_EQ(DeleteFileA("C:\\shared.txt"), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, FoldersAreMadeOnceAndRemovedWhenEmpty)
{
    EXPECT_EQ(CreateDirectoryA("C:\\Work", nullptr), TRUE);
    // Names differing only in case are one folder, so this is a duplicate.
    EXPECT_EQ(CreateDirectoryA("c:\\WORK", nullptr), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Only the last level of a path is made; a missing parent is an error.
    EXPECT_EQ(CreateDirectoryA("C:\\No\\Parent", nullptr), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesA("C:\\work"), FILE_ATTRIBUTE_DIRECTORY);
    testing::Disk::Write(disk_.drive / "Work" / "f", "");
    EXPECT_EQ(GetFileAttributesA("C:\\work\\F"), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(RemoveDirectoryA("C:\\work"), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_EQ(DeleteFileA("C:\\work\\f"), TRUE);
    EXPECT_EQ(RemoveDirectoryA("C:\\work"), TRUE);
    EXPECT_EQ(GetFileAttributesA("C:\\work"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Gathers the names in the order the search returns them. The error is that of the first call when
// nothing is found, otherwise the one that ended the listing.
std::vector<std::string> FindAll(const char *pattern, DWORD &error)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return names;
    }
    // FindFirstFileA has already filled in the first entry, so it is stored before the next one is
    // asked for.
    do
        names.push_back(found.cFileName);
    while (FindNextFileA(search, &found));
    // Read before FindClose, which could change the last error.
    error = GetLastError();
    FindClose(search);
    return names;
}

TEST_F(FilesTest, SearchListsMatchingNamesWithTheFolderEntriesFirst)
{
    testing::Disk::Write(disk_.drive / "Pics" / "a.jpg", "1234");
    testing::Disk::Write(disk_.drive / "Pics" / "B.JPG", "");
    testing::Disk::Write(disk_.drive / "Pics" / "readme", "");
    fs::create_directories(disk_.drive / "Pics" / "sub");
    using Names = std::vector<std::string>;
    // "*.*" also matches names without a dot, such as "readme". Names come in byte order, so
    // "B.JPG" precedes "a.jpg", and the drive's root has no "." or "..". A folder without a match
    // and a missing folder give different errors.
    const struct {
        const char *pattern;
        Names names;
        DWORD error;
    } cases[] = {
        {"C:\\pics\\*.*", {".", "..", "B.JPG", "a.jpg", "readme", "sub"}, ERROR_NO_MORE_FILES},
        {"C:\\pics\\*.jpg", {"B.JPG", "a.jpg"}, ERROR_NO_MORE_FILES},
        {"C:\\pics\\?.JPG", {"B.JPG", "a.jpg"}, ERROR_NO_MORE_FILES},
        {"C:\\pics\\readme", {"readme"}, ERROR_NO_MORE_FILES},
        {"C:\\*.*", {"Pics"}, ERROR_NO_MORE_FILES},
        {"C:\\pics\\*.bmp", {}, ERROR_FILE_NOT_FOUND},
        {"C:\\nowhere\\*.*", {}, ERROR_PATH_NOT_FOUND},
    };
    for (const auto &c : cases) {
        DWORD error = 0;
        EXPECT_EQ(FindAll(c.pattern, error), c.names) << c.pattern;
        EXPECT_EQ(error, c.error) << c.pattern;
    }

    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA("C:\\Pics\\a.jpg", &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(found.nFileSizeLow, 4u);
    EXPECT_EQ(found.nFileSizeHigh, 0u);
    EXPECT_EQ(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // File times count 100 ns steps from 1601, so the high half is nonzero for any time later than
    // about seven minutes into that year.
    EXPECT_NE(found.ftLastWriteTime.dwHighDateTime, 0u);
    EXPECT_EQ(FindClose(search), TRUE);
    EXPECT_EQ(FindClose(search), FALSE);
}

TEST_F(FilesTest, SystemFoldersAnswerWithTheirSizeRule)
{
    char buffer[MAX_PATH];
    EXPECT_EQ(GetWindowsDirectoryA(buffer, sizeof(buffer)), 10u);
    EXPECT_STREQ(buffer, "C:\\WINDOWS");
    // Ten bytes hold the 10 characters of "C:\WINDOWS" but not the terminator, so the call must
    // leave the text alone and ask for 11.
    char small[10] = "unchanged";
    EXPECT_EQ(GetWindowsDirectoryA(small, sizeof(small)), 11u) << "the size needed, terminator included";
    EXPECT_STREQ(small, "unchanged");

    EXPECT_EQ(GetSystemDirectoryA(buffer, sizeof(buffer)), 19u);
    EXPECT_STREQ(buffer, "C:\\WINDOWS\\SYSTEM32");
    SetOsVersion(OsVersion::Windows9x(4, 10, 1998));
    GetSystemDirectoryA(buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "C:\\WINDOWS\\SYSTEM");
    // Replaces the 9x version so that it does not carry over into later tests.
    SetOsVersion({});
}

TEST_F(FilesTest, ApplicationDataFolderIsMadeOnlyWhenAsked)
{
    char path[MAX_PATH] = "";
    EXPECT_EQ(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, FALSE), FALSE);
    EXPECT_EQ(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, TRUE), TRUE);
    EXPECT_TRUE(fs::is_directory(*HostPath(path)));
    // Application Data lies three levels below the drive, so the call had to make the parents too.
    EXPECT_EQ(HostPath(path)->parent_path().parent_path().parent_path(), disk_.drive);
    EXPECT_EQ(SHGetSpecialFolderPathA(nullptr, path, CSIDL_WINDOWS, FALSE), TRUE);
    EXPECT_STREQ(path, "C:\\WINDOWS");
    // With C: gone the path has no host folder, so even a call that may create has to fail.
    SetDriveFolder('C', {});
    EXPECT_EQ(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, TRUE), FALSE) << "no drive to hold it";
}

} // namespace
} // namespace win32
