/*
 * Runs three threads that each allocate memory blocks, set registry values, write files and read
 * the tick count, 200 rounds apiece. Value names, file names and stored numbers derive from the
 * thread's id, so a handle that led into another thread's data would show as a wrong number. The
 * threads share one registry key, which is created before they start.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/win32/files.h"
#include "platform/win32/global_memory.h"
#include "platform/win32/registry.h"
#include "platform/win32/testing/disk.h"
#include "platform/win32/timing.h"

namespace win32 {
namespace {

// A poll thread and the caller's thread use the process-wide tables at
// once, as the camera's plug-in does: each thread's handles stay its own.
using ThreadsTest = testing::UserModeTest;

TEST_F(ThreadsTest, ThreadsShareTheTablesWithoutMixingTheirHandles)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Threads", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // Thread 2 stores 2005 in round 5; as the round number stays below 200, no two threads ever
    // store the same number in a block.
    const auto work = [](int id) {
        const std::string value = "Value" + std::to_string(id);
        const std::string file = "C:\\thread" + std::to_string(id) + ".bin";
        for (int i = 0; i < 200; ++i) {
            HGLOBAL block = GlobalAlloc(GHND, 64);
            auto *p = static_cast<int *>(GlobalLock(block));
            *p = id * 1000 + i;
            GlobalUnlock(block);
            // The block is locked afresh, so the number must have outlived the unlock.
            EXPECT_EQ(*static_cast<int *>(GlobalLock(block)), id * 1000 + i);
            GlobalUnlock(block);
            GlobalFree(block);

            HKEY own = nullptr;
            EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Threads", 0, KEY_ALL_ACCESS, &own), ERROR_SUCCESS);
            const DWORD number = static_cast<DWORD>(i);
            RegSetValueExA(own, value.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE *>(&number), 4);
            DWORD back = 0, size = 4;
            RegQueryValueExA(own, value.c_str(), nullptr, nullptr, reinterpret_cast<BYTE *>(&back), &size);
            EXPECT_EQ(back, number);
            RegCloseKey(own);

            HANDLE f = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            EXPECT_NE(f, INVALID_HANDLE_VALUE);
            DWORD written = 0;
            WriteFile(f, &number, 4, &written, nullptr);
            CloseHandle(f);
            GetTickCount();
        }
    };
    std::vector<std::thread> threads;
    for (int id = 0; id < 3; ++id)
        threads.emplace_back(work, id);
    for (auto &t : threads)
        t.join();
    // Counted after the joins, when each thread has closed the keys it opened.
    EXPECT_EQ(RegistryLedger::OpenKeys(), 0u);
}

} // namespace
} // namespace win32
