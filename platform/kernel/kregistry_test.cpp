// The kernel's registry routines over the machine's store.

#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/kernel/testing/kernel_test.h"
#include "platform/kernel/testing/scripted_driver.h"
#include "platform/kernel/wdm.h"
#include "platform/registry/value.h"

namespace {

using kernel::testing::KernelTest;
using registry::Value;

// The same key in two spellings: this one is the store's own path, the one below is the kernel
// path with the \Registry prefix. Tests write through one and read through the other, so the two
// must change together.
constexpr std::string_view Parameters = "Machine\\System\\CurrentControlSet\\Services\\Quendel\\Parameters";
const char16_t ParametersPath[] = u"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\Quendel\\Parameters";

class KernelRegistry : public KernelTest {
protected:
    KernelRegistry() { machine().Registry().CreateKey(Parameters); }

    // One direct string entry into a caller's buffer of that many bytes.
    NTSTATUS QueryString(const char16_t *name, USHORT bufferBytes, std::u16string &text, ULONG flags = 0,
                         ULONG expectedType = REG_NONE)
    {
        // One unit more than the size needs, so that data() points at real storage even for a size
        // of zero. Length starts at 0, so a query that fails without touching the string gives
        // back an empty text.
        std::vector<WCHAR> buffer(bufferBytes / 2 + 1);
        UNICODE_STRING value{0, bufferBytes, buffer.data()};
        // The second entry stays all zero, which marks the end of the table for
        // RtlQueryRegistryValues.
        RTL_QUERY_REGISTRY_TABLE table[2] = {};
        table[0].Flags = RTL_QUERY_REGISTRY_DIRECT | RTL_QUERY_REGISTRY_REQUIRED | flags;
        table[0].Name = const_cast<PWSTR>(name);
        table[0].EntryContext = &value;
        table[0].DefaultType = expectedType << RTL_QUERY_REGISTRY_TYPECHECK_SHIFT;
        const NTSTATUS status = RtlQueryRegistryValues(RTL_REGISTRY_ABSOLUTE, ParametersPath, table, nullptr, nullptr);
        // Length counts bytes, so half of it is the number of UTF-16 units, without a terminator.
        text.assign(value.Buffer, value.Length / 2);
        return status;
    }
};

TEST_F(KernelRegistry, DirectStringEntriesAndTheirFailures)
{
    auto &store = machine().Registry();
    store.SetValue(Parameters, "Text", Value::String(u"6-7.3,2.2"));
    store.SetValue(Parameters, "Number", Value::Dword(3));
    // Three bytes cannot be a whole number of two-byte characters; the value below has no bytes at
    // all, not even a terminator. Both carry the string type and are still expected to be refused
    // as a type mismatch.
    store.SetValue(Parameters, "Odd", Value{registry::RegSz, {'a', 0, 'b'}});
    store.SetValue(Parameters, "Empty", Value{registry::RegSz, {}});
    store.SetValue(Parameters, "Long", Value::String(std::u16string(300, u'9')));

    struct Case {
        const char16_t *name;
        USHORT buffer;
        ULONG flags;
        NTSTATUS status;
        std::u16string text;
    };
    // "6-7.3,2.2" has 9 characters: 18 bytes, or 20 with the terminator. A buffer of 20 therefore
    // succeeds and one of 18 fails, which pins down that the terminator must fit too. The 300
    // characters of "Long" need 602 bytes and cannot fit in 512.
    const Case cases[] = {
        {u"Text", 512, 0, STATUS_SUCCESS, u"6-7.3,2.2"},
        {u"Text", 20, 0, STATUS_SUCCESS, u"6-7.3,2.2"},
        {u"Text", 18, 0, STATUS_BUFFER_TOO_SMALL, u""},
        {u"Long", 512, 0, STATUS_BUFFER_TOO_SMALL, u""},
        {u"Missing", 512, 0, STATUS_OBJECT_NAME_NOT_FOUND, u""},
        {u"Number", 512, RTL_QUERY_REGISTRY_TYPECHECK, STATUS_OBJECT_TYPE_MISMATCH, u""},
        {u"Odd", 512, 0, STATUS_OBJECT_TYPE_MISMATCH, u""},
        {u"Empty", 512, 0, STATUS_OBJECT_TYPE_MISMATCH, u""},
    };
    for (const auto &c : cases) {
        std::u16string text;
        EXPECT_EQ(QueryString(c.name, c.buffer, text, c.flags, REG_SZ), c.status) << registry::ToUtf8(c.name);
        EXPECT_EQ(text, c.text) << registry::ToUtf8(c.name);
    }
}

TEST_F(KernelRegistry, QueryValueTellsTheSizeFirst)
{
    PDEVICE_OBJECT device;
    kernel::testing::ScriptedDriver driver("regtest");
    device = driver.AddPhysicalDevice([](PDEVICE_OBJECT, PIRP) { return STATUS_SUCCESS; }, "TEST\\DEV\\1");
    HANDLE key = nullptr;
    ASSERT_EQ(IoOpenDeviceRegistryKey(device, PLUGPLAY_REGKEY_DEVICE, KEY_ALL_ACCESS, &key), STATUS_SUCCESS);
    const uint8_t bytes[] = {30, 0, 0, 0, 60, 0, 0, 0};
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, u"PowerSettings");
    ASSERT_EQ(ZwSetValueKey(key, &name, 0, REG_BINARY, const_cast<uint8_t *>(bytes), sizeof bytes), STATUS_SUCCESS);
    // The value was written through the handle and is looked up here by its full store path, which
    // proves which key PLUGPLAY_REGKEY_DEVICE opened.
    EXPECT_TRUE(machine().Registry().value("Machine\\System\\CurrentControlSet\\Enum\\TEST\\DEV\\1\\Device Parameters",
                                           "PowerSettings"))
        << "the device's hardware key";

    ULONG needed = 0;
    // With no buffer the call fails but still reports the full size: the fixed part up to Data
    // plus the 8 bytes of the value.
    EXPECT_EQ(ZwQueryValueKey(key, &name, KeyValuePartialInformation, nullptr, 0, &needed), STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(needed, offsetof(KEY_VALUE_PARTIAL_INFORMATION, Data) + 8);
    std::vector<uint8_t> buffer(needed);
    auto *info = reinterpret_cast<PKEY_VALUE_PARTIAL_INFORMATION>(buffer.data());
    // One byte short, the fixed part still fits, so the status is the overflow warning and
    // DataLength already tells the true size of 8. The call writes needed again, and the next
    // query relies on finding the full size there.
    EXPECT_EQ(ZwQueryValueKey(key, &name, KeyValuePartialInformation, info, needed - 1, &needed),
              STATUS_BUFFER_OVERFLOW);
    EXPECT_EQ(info->DataLength, 8u);
    EXPECT_EQ(ZwQueryValueKey(key, &name, KeyValuePartialInformation, info, needed, &needed), STATUS_SUCCESS);
    EXPECT_EQ(info->Type, REG_BINARY);
    EXPECT_EQ(info->Data[4], 60);
    UNICODE_STRING missing;
    RtlInitUnicodeString(&missing, u"Missing");
    // A missing name is reported as such even though the empty buffer would be too small as well.
    EXPECT_EQ(ZwQueryValueKey(key, &missing, KeyValuePartialInformation, nullptr, 0, &needed),
              STATUS_OBJECT_NAME_NOT_FOUND);

    // This has to come before ZwClose, while the handle's pool block is still outstanding. The two
    // spaces are the tag's own fourth character and the separator after it.
    EXPECT_NE(machine().pool().DescribeOutstanding().find("Key  1 bytes"), std::string::npos) << "the open key";
    EXPECT_EQ(ZwClose(key), STATUS_SUCCESS);
    EXPECT_EQ(ZwClose(key), STATUS_INVALID_HANDLE);
}

TEST_F(KernelRegistry, KeysOpenByKernelPath)
{
    UNICODE_STRING path;
    RtlInitUnicodeString(&path, ParametersPath);
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &path, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr, nullptr);
    HANDLE key;
    ASSERT_EQ(ZwOpenKey(&key, KEY_READ, &attributes), STATUS_SUCCESS);
    ZwClose(key);
    UNICODE_STRING other;
    RtlInitUnicodeString(&other, u"\\Registry\\Machine\\Nowhere");
    // The attributes hold a pointer to the string, so setting other again below changes the path
    // without another assignment here. A path under \Registry with no key is "not found"; one
    // outside \Registry is an invalid name.
    attributes.ObjectName = &other;
    EXPECT_EQ(ZwOpenKey(&key, KEY_READ, &attributes), STATUS_OBJECT_NAME_NOT_FOUND);
    RtlInitUnicodeString(&other, u"\\Device\\Nowhere");
    EXPECT_EQ(ZwOpenKey(&key, KEY_READ, &attributes), STATUS_OBJECT_NAME_INVALID);
}

class MachineFolder : public KernelTest {
protected:
    static std::filesystem::path Folder()
    {
        // The process id keeps test processes that run side by side out of each other's folder,
        // and the static keeps the path the same for every call.
        static const auto f = std::filesystem::temp_directory_path() / ("kernel-machine-" + std::to_string(::getpid()));
        std::filesystem::create_directories(f);
        return f;
    }
    MachineFolder() : KernelTest(kernel::SchedulerMode::Worker, Folder()) {}
    ~MachineFolder() override
    {
        // The base class is destroyed only after this body, so the machine has to be ended here,
        // before its folder is deleted.
        EndMachine();
        std::filesystem::remove_all(Folder());
    }
};

TEST_F(MachineFolder, WhatTheKernelWritesIsInTheMachineFoldersStore)
{
    UNICODE_STRING path;
    RtlInitUnicodeString(&path, ParametersPath);
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &path, OBJ_KERNEL_HANDLE, nullptr, nullptr);
    HANDLE key;
    ULONG disposition = 0;
    ASSERT_EQ(ZwCreateKey(&key, KEY_ALL_ACCESS, &attributes, 0, nullptr, 0, &disposition), STATUS_SUCCESS);
    // 1 is REG_CREATED_NEW_KEY: unlike KernelRegistry, this fixture does not create the key
    // beforehand.
    EXPECT_EQ(disposition, 1u);
    ULONG number = 5;
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, u"Level");
    ZwSetValueKey(key, &name, 0, REG_DWORD, &number, sizeof number);
    ZwClose(key);
    std::string error;
    // A second store reads the folder while the machine is still running, so the value has to be
    // on disk by now and not only after shutdown.
    const auto store = registry::Store::Open(Folder(), error);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(store->value(Parameters, "Level"), Value::Dword(5));
}

} // namespace
