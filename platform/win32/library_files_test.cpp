/*
 * Tests file matching, folder order and loading with files made in a temporary folder of its own.
 * The executable's folder is searched as well, so the exact results hold only while it has no
 * library named probe.
 */
#include "platform/win32/library_files.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace win32 {
namespace {

namespace fs = std::filesystem;

class LibraryFilesTest : public ::testing::Test {
protected:
    LibraryFilesTest()
        : dir_(fs::temp_directory_path() / ("library-files-test-" + std::to_string(::getpid()))),
          first_(dir_ / "first"),
          second_(dir_ / "second")
    {
        // Clears what an earlier run with the same process id may have left.
        fs::remove_all(dir_);
        fs::create_directories(first_);
        fs::create_directories(second_);
    }
    ~LibraryFilesTest() override { fs::remove_all(dir_); }

    // A one-byte file is enough for name matching, and dlopen refuses it.
    static void Touch(const fs::path &file) { std::ofstream(file).put('x'); }

    // Directory order is unspecified, so results with several matches in one folder are sorted
    // before comparing.
    static std::vector<fs::path> Sorted(std::vector<fs::path> files)
    {
        std::sort(files.begin(), files.end());
        return files;
    }

    // dir_ is declared first because the other two are built from it.
    fs::path dir_, first_, second_;
};

TEST_F(LibraryFilesTest, NamesMatchWithoutCaseAndTheLibPrefixOnlyWhereAllowed)
{
    for (const char *name : {"Probe.so", "LIBprobe.so", "probe.crl.so", "probex.so", "probe.dll", "xprobe.so"})
        Touch(first_ / name);
    const std::vector<fs::path> folders = {first_};
    EXPECT_EQ(LibraryFiles("probe", folders, LibPrefix::No), std::vector<fs::path>{first_ / "Probe.so"});
    EXPECT_EQ(Sorted(LibraryFiles("probe", folders, LibPrefix::Allowed)),
              Sorted({first_ / "LIBprobe.so", first_ / "Probe.so"}));
    // The base may hold a dot; only the added .so is the extension.
    EXPECT_EQ(LibraryFiles("probe.crl", folders, LibPrefix::No), std::vector<fs::path>{first_ / "probe.crl.so"});
    EXPECT_TRUE(LibraryFiles("absent", folders, LibPrefix::Allowed).empty());
}

TEST_F(LibraryFilesTest, FoldersAreSearchedInOrderPassingOverMissingOnes)
{
    Touch(first_ / "probe.so");
    Touch(second_ / "probe.so");
    // The caller's order decides, not the names: second comes before first.
    EXPECT_EQ(LibraryFiles("probe", {first_ / "missing", second_, first_}, LibPrefix::No),
              (std::vector<fs::path>{second_ / "probe.so", first_ / "probe.so"}));
}

TEST_F(LibraryFilesTest, TheFirstFileThatLoadsIsOpened)
{
    Touch(first_ / "probe.so"); // no library: passed over
    std::error_code error;
    const fs::path ownFolder = fs::read_symlink("/proc/self/exe", error).parent_path();
    // The capital P checks that loading uses the same caseless match.
    fs::copy_file(ownFolder / "libWin32TestModule.so", second_ / "Probe.so");
    void *library = OpenLibraryFile("probe", {first_, second_}, LibPrefix::No);
    ASSERT_NE(library, nullptr);
    using Answer = int (*)();
    const auto answer = reinterpret_cast<Answer>(dlsym(library, "TestModuleAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    dlclose(library);
    EXPECT_EQ(OpenLibraryFile("probe", {first_}, LibPrefix::No), nullptr);
}

} // namespace
} // namespace win32
