#include "win32/modules.h"

#include <gtest/gtest.h>

#include "win32/last_error.h"

namespace win32 {
namespace {

intptr_t FakeDriverProc() { return 7; }

TEST(ModulesTest, FakeIsFoundByNameWithoutCaseFolderOrExtension)
{
    const FakeModule mapper("Vfwwdm32.dll", {{"DriverProc", Modules::entry(&FakeDriverProc)}});
    for (const char *name : {"Vfwwdm32.dll", "VFWWDM32.DLL", "vfwwdm32", "C:\\WINDOWS\\SYSTEM\\vfwwdm32.dll"}) {
        HMODULE module = LoadLibraryA(name);
        ASSERT_NE(module, nullptr) << name;
        const FARPROC entry = GetProcAddress(module, "DriverProc");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(reinterpret_cast<intptr_t (*)()>(entry)(), 7);
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(module, "driverproc"), nullptr) << "export names keep their case";
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
        EXPECT_EQ(FreeLibrary(module), TRUE);
    }
    EXPECT_TRUE(Modules::loaded().empty());
}

TEST(ModulesTest, LoadsCountAndTheLastFreeUnloads)
{
    const FakeModule fake("Counted.dll", {});
    HMODULE a = LoadLibraryA("Counted.dll");
    HMODULE b = LoadLibraryA("counted");
    EXPECT_EQ(a, b);
    EXPECT_EQ(Modules::loaded().at("counted.dll"), 2);
    EXPECT_EQ(FreeLibrary(a), TRUE);
    EXPECT_EQ(Modules::loaded().at("counted.dll"), 1);
    EXPECT_EQ(FreeLibrary(b), TRUE);
    EXPECT_TRUE(Modules::loaded().empty());
    EXPECT_EQ(FreeLibrary(b), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetProcAddress(b, "x"), nullptr);
}

TEST(ModulesTest, OwnSharedLibraryIsFoundBesideTheProgram)
{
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
    for (const char *name : {"Gone.dll", "NoSuchModule.dll", ""}) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
        EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    }
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
}

} // namespace
} // namespace win32
