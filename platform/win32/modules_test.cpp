/*
 * Checks the loader against fake modules, one real shared library and names that match nothing.
 * The loader's state is shared by the whole process, so the tests free what they load and let
 * FakeModule take its fake away; two of them rely on this when they expect Loaded to be empty. Two
 * also use a handle after its last free and expect it to be refused.
 */
#include "platform/win32/modules.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32/last_error.h"

namespace win32 {
namespace {

intptr_t FakeDriverProc() { return 7; }

TEST(ModulesTest, FakeIsFoundByNameWithoutCaseFolderOrExtension)
{
    const FakeModule mapper("Vfwwdm32.dll", {{"DriverProc", Modules::EntryOf(&FakeDriverProc)}});
    for (const char *name : {"Vfwwdm32.dll", "VFWWDM32.DLL", "vfwwdm32", "C:\\WINDOWS\\SYSTEM\\vfwwdm32.dll"}) {
        HMODULE module = LoadLibraryA(name);
        ASSERT_NE(module, nullptr) << name;
        const FARPROC entry = GetProcAddress(module, "DriverProc");
        ASSERT_NE(entry, nullptr);
        // EntryOf dropped the function's type, so the pointer is cast back to it before the call.
        EXPECT_EQ(reinterpret_cast<intptr_t (*)()>(entry)(), 7);
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(module, "driverproc"), nullptr) << "export names keep their case";
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
        // Freed in each round, so each spelling goes through a first load and not through a module
        // still listed.
        EXPECT_EQ(FreeLibrary(module), TRUE);
    }
    EXPECT_TRUE(Modules::Loaded().empty());
}

TEST(ModulesTest, LoadsCountAndTheLastFreeUnloads)
{
    const FakeModule fake("Counted.dll", {});
    HMODULE a = LoadLibraryA("Counted.dll");
    HMODULE b = LoadLibraryA("counted");
    EXPECT_EQ(a, b);
    EXPECT_EQ(Modules::Loaded().at("counted.dll"), 2);
    EXPECT_EQ(FreeLibrary(a), TRUE);
    EXPECT_EQ(Modules::Loaded().at("counted.dll"), 1);
    EXPECT_EQ(FreeLibrary(b), TRUE);
    EXPECT_TRUE(Modules::Loaded().empty());
    // a and b are the same handle, and its Module is gone after two frees for two loads.
    EXPECT_EQ(FreeLibrary(b), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetProcAddress(b, "x"), nullptr);
}

TEST(ModulesTest, OwnSharedLibraryIsFoundBesideTheProgram)
{
    // Needs the test library built where the loader looks; the name folds to win32testmodule.dll
    // and is searched for as win32testmodule.
    HMODULE module = LoadLibraryA("win32testmodule.DLL");
    ASSERT_NE(module, nullptr);
    using Answer = int (*)();
    const auto answer = reinterpret_cast<Answer>(GetProcAddress(module, "TestModuleAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(FreeLibrary(module), TRUE);
}

TEST(ModulesTest, UnknownOrRemovedModuleIsNotFound)
{
    {
        const FakeModule gone("Gone.dll", {});
    }
    // The empty name is refused before folding, which would turn it into ".dll".
    for (const char *name : {"Gone.dll", "NoSuchModule.dll", ""}) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
        EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    }
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
}

TEST(ModulesTest, FileNamesAreTheUserModePathsOfTheModules)
{
    const FakeModule fake("RvcamCt.dll", {});
    HMODULE module = LoadLibraryA("rvcamct");
    ASSERT_EQ(GetModuleHandleA("RVCAMCT.DLL"), module);
    EXPECT_EQ(Modules::Loaded().at("rvcamct.dll"), 1) << "a handle asked for is not a load";

    char path[MAX_PATH];
    // The folded name is given: 20 characters of folder and 11 of file name.
    EXPECT_EQ(GetModuleFileNameA(module, path, sizeof(path)), 31u);
    EXPECT_STREQ(path, "C:\\WINDOWS\\SYSTEM32\\rvcamct.dll");
    Modules::SetModulePath("RvcamCt.dll", "C:\\Program Files\\Camera\\RvcamCt.dll");
    GetModuleFileNameA(module, path, sizeof(path));
    EXPECT_STREQ(path, "C:\\Program Files\\Camera\\RvcamCt.dll");

    char small[8];
    EXPECT_EQ(GetModuleFileNameA(module, small, sizeof(small)), 8u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_STREQ(small, "C:\\Prog") << "cut to fit, terminated";
    // Set paths outlast the module, so this one is taken back for the tests that follow.
    Modules::SetModulePath("RvcamCt.dll", "");

    EXPECT_GT(GetModuleFileNameA(nullptr, path, sizeof(path)), 0u);
    EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA(nullptr), path, sizeof(path)), std::strlen(path));
    FreeLibrary(module);
    EXPECT_EQ(GetModuleHandleA("RvcamCt.dll"), nullptr);
    EXPECT_EQ(GetModuleFileNameA(module, path, sizeof(path)), 0u);
}

} // namespace
} // namespace win32
