/*
 * Exercises the Win32 registry calls and checks them against the registry of the fixture's
 * machine. Several tests look from both sides: what goes in through a Win32 call is looked up in
 * the machine's own store, where HKEY_LOCAL_MACHINE is the root "Machine", or the other way round.
 * A test owns the key handles it gets, from MakeKey or from the calls themselves, and must close
 * them before it ends, since the fixture counts the open ones as it is torn down.
 */
#include "platform/win32/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/testing/kernel_test.h"
#include "platform/registry/value.h"

namespace win32 {
namespace {

// The trailing backslash matters to the tests: the calls take the path with it, and the store then
// knows the key without it.
constexpr const char *CameraKey = "Software\\Orvanta Tech\\Web Cameras\\RV2040B\\";

class UserRegistryTest : public kernel::testing::KernelTest {
protected:
    // The ledger counts handles, not keys, so a key opened twice has to be closed twice.
    ~UserRegistryTest() override { EXPECT_EQ(RegistryLedger::OpenKeys(), 0u) << "a key of the test was not closed"; }

    // The caller owns the handle. ASSERT_EQ can't be used in a function that returns a value, so a
    // failure is recorded and the test goes on with whatever key holds, null at first.
    HKEY MakeKey(const char *path)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }

    // Stores exactly the bytes of the view, so a terminator is written only when the view counts
    // it. A failed ASSERT_EQ leaves this helper only; the test that called it runs on.
    void SetString(HKEY key, const char *name, std::string_view bytes)
    {
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(bytes.data()),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }
};

TEST_F(UserRegistryTest, KeysOpenInAnyCaseAndTellWhetherTheyWereMade)
{
    HKEY made = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, CameraKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, &disposition),
        ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_TRUE(machine().Registry().KeyExists("Machine\\Software\\Orvanta Tech\\Web Cameras\\RV2040B"));

    // Another case and no trailing backslash still name the same key, so this call opens it and
    // makes none.
    HKEY again = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\orvanta tech\\web cameras\\rv2040b", 0, nullptr, 0,
                              KEY_READ, nullptr, &again, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    HKEY opened = nullptr;
    EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "software\\ORVANTA TECH\\Web Cameras\\RV2040B", &opened), ERROR_SUCCESS);
    HKEY child = nullptr;
    EXPECT_EQ(RegCreateKeyA(opened, "Child", &child), ERROR_SUCCESS);
    EXPECT_TRUE(machine().Registry().KeyExists("Machine\\Software\\Orvanta Tech\\Web Cameras\\RV2040B\\child"));
    // Three handles on the camera key and one on its child: opening a key again adds a handle and
    // doesn't share the first.
    EXPECT_EQ(RegistryLedger::OpenKeys(), 4u);
    for (HKEY key : {made, again, opened, child})
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // The loop has already closed this handle. The key itself still exists, so the error is about
    // the handle.
    EXPECT_EQ(RegCloseKey(made), ERROR_INVALID_HANDLE);
}

TEST_F(UserRegistryTest, FailuresAnswerWithThePlatformsNumbers)
{
    HKEY camera = MakeKey(CameraKey);
    HKEY readOnly = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, CameraKey, 0, KEY_READ, &readOnly), ERROR_SUCCESS);
    const DWORD one = 1;
    const auto *data = reinterpret_cast<const BYTE *>(&one);
    HKEY out = nullptr;
    DWORD size = 4;
    // The calls run while the array is being filled, from top to bottom, and share out and size;
    // the loop below only compares the results. A new case that succeeds in opening a key would
    // leave a handle to close and break the check that out is still null.
    const struct {
        const char *what;
        LONG result;
        LONG expected;
    } cases[] = {
        {"missing key", RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Nobody", 0, KEY_READ, &out), ERROR_FILE_NOT_FOUND},
        {"missing value", RegQueryValueExA(camera, "Nothing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND},
        {"leading backslash", RegOpenKeyExA(HKEY_LOCAL_MACHINE, "\\Software", 0, KEY_READ, &out), ERROR_BAD_PATHNAME},
        {"empty name inside", RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\\\x", &out), ERROR_BAD_PATHNAME},
        {"9x-only root", RegOpenKeyA(HKEY_DYN_DATA, "Config Manager\\Enum", &out), ERROR_INVALID_HANDLE},
        {"not a key", RegQueryValueExA(reinterpret_cast<HKEY>(&size), "x", nullptr, nullptr, nullptr, &size),
         ERROR_INVALID_HANDLE},
        {"write on a read key", RegSetValueExA(readOnly, "SnapShoot", 0, REG_DWORD, data, 4), ERROR_ACCESS_DENIED},
        {"delete on a read key", RegDeleteValueA(readOnly, "SnapShoot"), ERROR_ACCESS_DENIED},
        {"missing value deleted", RegDeleteValueA(camera, "Nothing"), ERROR_FILE_NOT_FOUND},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
    EXPECT_EQ(out, nullptr);

    // Deletes the camera key from under its two open handles by removing its ancestor in the
    // store. The handle stays known but answers ERROR_KEY_DELETED, not ERROR_INVALID_HANDLE, and
    // both handles still have to be closed.
    ASSERT_EQ(machine().Registry().DeleteKey("Machine\\Software\\Orvanta Tech"), registry::Status::Ok);
    EXPECT_EQ(RegQueryValueExA(camera, "x", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    RegCloseKey(camera);
    RegCloseKey(readOnly);
}

TEST_F(UserRegistryTest, StringsAreReadInTwoStepsAndKeepTheBytesWritten)
{
    HKEY key = MakeKey(CameraKey);
    // The length is given because a view made from the bare literal would stop at the NUL and hold
    // 4 bytes, as the next value does.
    SetString(key, "WithNul", std::string_view("Halo\0", 5));
    SetString(key, "WithoutNul", "Halo");

    DWORD type = 0, size = 0;
    // With no data buffer the call reports only the type and the size needed.
    ASSERT_EQ(RegQueryValueExA(key, "withnul", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 5u) << "the ask-size step counts the terminator written";

    char small[4] = {'x', 'x', 'x', 'x'};
    size = sizeof(small);
    EXPECT_EQ(RegQueryValueExA(key, "WithNul", nullptr, &type, reinterpret_cast<BYTE *>(small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(std::string(small, 4), "xxxx") << "a buffer too small is left as it was";

    // The filler makes an added terminator visible: after a read of 4 bytes, text[4] must still be
    // 'x'.
    char text[8];
    std::memset(text, 'x', sizeof(text));
    size = sizeof(text);
    ASSERT_EQ(RegQueryValueExA(key, "WithoutNul", nullptr, &type, reinterpret_cast<BYTE *>(text), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::string(text, 5), "Halox") << "no terminator was written, none is read";

    // The store keeps the text in UTF-16; the ANSI code page is Windows-1252.
    SetString(key, "Ansi", "\x80\xe9");
    // Byte 0x80 shows that the code page is applied: it becomes U+20AC, where widening the byte
    // alone would give U+0080. Byte 0xE9 becomes U+00E9 either way.
    EXPECT_EQ(machine().Registry().value("Machine\\Software\\Orvanta Tech\\Web Cameras\\RV2040B", "Ansi")->AsString(),
              u"\u20ac\u00e9");
    // size goes in as the room and comes out as the length, so the 4 left by the last read is
    // replaced with the full 8.
    size = sizeof(text);
    ASSERT_EQ(RegQueryValueExA(key, "ANSI", nullptr, &type, reinterpret_cast<BYTE *>(text), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(text, size), "\x80\xe9");
    RegCloseKey(key);
}

TEST_F(UserRegistryTest, NumbersCarryTheirTypeAndSizeBothWays)
{
    // First direction: the number is put in the store and read through the Win32 calls. The second
    // half writes it through the calls and reads the store.
    ASSERT_EQ(machine().Registry().CreateKey("Machine\\Software\\Orvanta Tech\\Web Cameras\\RV2040B"),
              registry::Status::Ok);
    ASSERT_EQ(machine().Registry().SetValue("Machine\\Software\\Orvanta Tech\\Web Cameras\\RV2040B", "SnapShot",
                                            registry::Value::Dword(2)),
              registry::Status::Ok);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, CameraKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0, number = 0, size = sizeof(number);
    ASSERT_EQ(RegQueryValueExA(key, "snapshot", nullptr, &type, reinterpret_cast<BYTE *>(&number), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(number, 2u);
    RegCloseKey(key);

    // The first handle was opened with KEY_READ, which refuses writes, so the second half takes a
    // handle with full access.
    key = MakeKey(CameraKey);
    const DWORD flicker = 1;
    ASSERT_EQ(RegSetValueExA(key, "Flicker60", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&flicker), 4),
              ERROR_SUCCESS);
    EXPECT_EQ(
        machine().Registry().value("Machine\\Software\\Orvanta Tech\\Web Cameras\\RV2040B", "Flicker60")->AsDword(),
        1u);
    EXPECT_EQ(RegDeleteValueA(key, "FLICKER60"), ERROR_SUCCESS);
    EXPECT_FALSE(machine().Registry().value("Machine\\Software\\Orvanta Tech\\Web Cameras\\RV2040B", "Flicker60"));
    RegCloseKey(key);
}

TEST_F(UserRegistryTest, EnumerationsWalkInNameOrderAndStopPastTheLast)
{
    HKEY key = MakeKey("Software\\Enum");
    // Made out of name order, so that a walk in order of creation would fail the check.
    for (const char *name : {"beta", "Alpha", "gamma"}) {
        HKEY child = nullptr;
        ASSERT_EQ(RegCreateKeyA(key, name, &child), ERROR_SUCCESS);
        RegCloseKey(child);
    }
    SetString(key, "Second", std::string_view("two\0", 4));
    const DWORD one = 1;
    ASSERT_EQ(RegSetValueExA(key, "first", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&one), 4), ERROR_SUCCESS);

    std::vector<std::string> subkeys;
    char name[32];
    DWORD size = sizeof(name);
    for (DWORD i = 0; RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS; ++i) {
        EXPECT_EQ(size, std::strlen(name));
        subkeys.emplace_back(name);
        // The call left the name's length in size. Without this reset "Alpha" would leave 5, just
        // enough for "beta" and its terminator, which would leave 4; "gamma" would then not fit
        // and the loop would end after two names.
        size = sizeof(name);
    }
    EXPECT_EQ(subkeys, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    size = 5; // "Alpha" needs its terminator too
    EXPECT_EQ(RegEnumKeyExA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    size = sizeof(name);
    // The three sub-keys have the indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(RegEnumKeyExA(key, 3, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    struct Seen {
        std::string name;
        DWORD type;
        DWORD size;
        bool operator==(const Seen &) const = default;
    };
    std::vector<Seen> values;
    // Unlike the sub-key loop, this one keeps the result that ended it, so a walk cut short by
    // another error fails the test.
    for (DWORD i = 0;; ++i) {
        DWORD type = 0, dataSize = 0;
        size = sizeof(name);
        const LONG result = RegEnumValueA(key, i, name, &size, nullptr, &type, nullptr, &dataSize);
        if (result != ERROR_SUCCESS) {
            EXPECT_EQ(result, ERROR_NO_MORE_ITEMS);
            break;
        }
        values.push_back({name, type, dataSize});
    }
    // This is the check that shows the order ignores case: by byte values 'S' comes before 'f',
    // and "Second" would be first. Both sizes are 4, one for a DWORD and one for "two" with its
    // terminator.
    EXPECT_EQ(values, (std::vector<Seen>{{"first", REG_DWORD, 4}, {"Second", REG_SZ, 4}}));

    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Enum"), ERROR_ACCESS_DENIED) << "it has sub-keys";
    // The path is relative to the open key and matches in any case; the second delete shows that
    // the sub-key is really gone.
    EXPECT_EQ(RegDeleteKeyA(key, "BETA"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(key, "beta"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

} // namespace
} // namespace win32
