/*
 * Runs the folder routines against a test disk whose drive and Windows folder are real
 * directories. Each test prepares files through Disk or the standard file system library, calls
 * the routine with a drive-letter path, then looks at the directory itself as well as the result.
 * That second look catches a routine that reports success without doing the work, or that leaves
 * something behind.
 */
#include "camera/common/folders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/folders.h"
#include "platform/win32/testing/disk.h"

namespace rvcam::common {
namespace {

namespace fs = std::filesystem;
using Disk = win32::testing::Disk;
using FoldersTest = win32::testing::UserModeTest;

// The cases run in order on one disk, so later ones meet folders made by earlier ones. They cover
// a trailing backslash, a doubled one, other letter case, a file standing where a folder is
// needed, a missing drive and a bare drive, which has nothing to make.
TEST_F(FoldersTest, PathIsMadeFolderByFolder)
{
    Disk::Write(disk_.drive / "A" / "file.txt", "");
    const struct {
        const char *path;
        int result;
        std::vector<fs::path> exist;
    } cases[] = {
        {"C:\\A\\B\\C", 1, {disk_.drive / "A" / "B" / "C"}},
        {"C:\\A\\B\\C\\", 1, {disk_.drive / "A" / "B" / "C"}},
        {"c:\\a\\\\b\\D", 1, {disk_.drive / "A" / "B" / "D"}},
        {"C:\\WINDOWS\\twain_32\\Orvanta", 1, {disk_.windows / "twain_32" / "Orvanta"}},
        {"C:\\A\\file.txt\\B", 0, {}},
        {"Q:\\nowhere", 0, {}},
        {"C:", 1, {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(MakeDirectoryPath(c.path), c.result) << c.path;
        for (const auto &folder : c.exist)
            EXPECT_TRUE(fs::is_directory(folder)) << folder;
    }
    // Three characters for the drive and 509 more make 512, one above the longest path accepted.
    const std::string tooLong = "C:\\" + std::string(509, 'x');
    EXPECT_EQ(MakeDirectoryPath(tooLong.c_str()), 0);
    // The overload with an error code does not throw, which matters because a name this long may
    // itself be refused by the file system.
    std::error_code error;
    EXPECT_FALSE(fs::exists(disk_.drive / std::string(509, 'x'), error));
    EXPECT_EQ(MakeDirectoryPath(nullptr), 0);
}

TEST_F(FoldersTest, WritableTestLeavesTheFolderAsItWas)
{
    // A file of the name a fixed test name would have used is not touched.
    Disk::Write(disk_.drive / "Work" / "12345678.tmp", "keep me");
    EXPECT_EQ(TestFolderWritable("C:\\Work", 0), 1);
    EXPECT_EQ(TestFolderWritable("C:\\Work\\", 0), 1);
    EXPECT_EQ(Disk::Read(disk_.drive / "Work" / "12345678.tmp"), "keep me");
    // Exactly one entry means the two calls above removed their own test files.
    EXPECT_EQ(std::distance(fs::directory_iterator(disk_.drive / "Work"), fs::directory_iterator()), 1);

    EXPECT_EQ(TestFolderWritable("C:\\New", 0), 0);
    EXPECT_FALSE(fs::exists(disk_.drive / "New"));
    EXPECT_EQ(TestFolderWritable("C:\\New", 1), 1);
    EXPECT_TRUE(fs::is_directory(disk_.drive / "New"));
    // Only the last folder is made, never its parent, so a missing parent is a failure even with
    // create set.
    EXPECT_EQ(TestFolderWritable("C:\\No\\Parent", 1), 0);
}

TEST_F(FoldersTest, ListingCountsEveryFileAndCopiesUpToTheMaximum)
{
    // The three files have different sizes, 2, 4 and 0 bytes, so a copied record can be matched to
    // its file further down.
    Disk::Write(disk_.drive / "Pics" / "a.jpg", "12");
    Disk::Write(disk_.drive / "Pics" / "b.jpg", "1234");
    Disk::Write(disk_.drive / "Pics" / "c.bmp", "");
    fs::create_directories(disk_.drive / "Pics" / "sub");
    fs::create_directories(disk_.drive / "Empty");

    win32::WIN32_FIND_DATAA files[4];
    const struct {
        const char *folder;
        int maximum;
        bool array;
        int count;
        int copied;
    } cases[] = {
        {"C:\\Pics", 4, true, 3, 3},  {"C:\\Pics\\", 2, true, 3, 2}, {"C:\\Pics", 0, true, 3, 0},
        {"C:\\Pics", 4, false, 3, 0}, {"C:\\Empty", 4, true, 0, 0},  {"C:\\Missing", 4, true, 0, 0},
    };
    for (const auto &c : cases) {
        // No file name here starts with 0x5A, the letter Z, so a slot whose name still starts with
        // it was not written.
        std::memset(files, 0x5A, sizeof(files));
        EXPECT_EQ(ListFolderFiles(c.folder, c.maximum, c.array ? files : nullptr), c.count) << c.folder;
        for (int i = 0; i < 4; ++i) {
            if (i < c.copied)
                EXPECT_NE(files[i].cFileName[0], 0x5A) << c.folder << " slot " << i;
            else
                EXPECT_EQ(files[i].cFileName[0], 0x5A) << c.folder << " slot " << i << " beyond what was copied";
        }
    }
    // The second record must carry both the name and the size of b.jpg, which shows that whole
    // records are copied, in the order expected here.
    ListFolderFiles("C:\\Pics", 4, files);
    EXPECT_STREQ(files[1].cFileName, "b.jpg");
    EXPECT_EQ(files[1].nFileSizeLow, 4u);
}

TEST_F(FoldersTest, FileForWritingIsNewOrEmptiedAndSharedForReading)
{
    Disk::Write(disk_.drive / "out.bmp", "old contents");
    HANDLE file = OpenFileForWrite("C:\\OUT.BMP");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Checked while the handle is still open: the old contents go when the file is opened, not
    // when it is closed.
    EXPECT_EQ(Disk::Read(disk_.drive / "out.bmp"), "");
    // The reader must itself share writing, because the first handle still holds write access;
    // without that flag the open would fail whatever the first handle shares.
    HANDLE reader = win32::CreateFileA("C:\\out.bmp", win32::GENERIC_READ,
                                       win32::FILE_SHARE_READ | win32::FILE_SHARE_WRITE, nullptr, win32::OPEN_EXISTING,
                                       0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    win32::CloseHandle(reader);
    win32::CloseHandle(file);
    EXPECT_EQ(OpenFileForWrite("C:\\no\\folder\\x.bmp"), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(MakeDirectory("C:\\made"));
    // Making a folder that already exists is reported as a failure.
    EXPECT_FALSE(MakeDirectory("C:\\made"));
}

} // namespace
} // namespace rvcam::common
