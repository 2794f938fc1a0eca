/*
 * Exercises the store through its public interface, together with the user and kernel views. The
 * fixture's tests share a folder on disk and reopen the store on it, so what they read back after
 * a reopen has been through the file form. The view, text and name tests need no file and work in
 * memory or on plain strings. Failures are checked by status, and for a refused or unwritten file
 * also by what is left behind: a reason in the error string, the old file text, the value in
 * memory.
 */
#include "platform/registry/store.h"
#include "platform/registry/views.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using registry::Status;
using registry::Store;
using registry::Value;

// Five names below the root, so creating it in an empty store also covers the making of missing
// parents.
constexpr std::string_view Parameters = "Machine\\System\\CurrentControlSet\\Services\\Quendel\\Parameters";

// Gives each test an empty folder and removes it afterwards. The process id in the name keeps
// parallel runs apart; tests within one process reuse the same path one after another.
class MachineFolder : public testing::Test {
protected:
    MachineFolder() : folder_(fs::temp_directory_path() / ("registry-test-" + std::to_string(::getpid())))
    {
        // Clears what an earlier run with the same process id may have left, since a leftover
        // store file would be loaded by the first open.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    ~MachineFolder() override { fs::remove_all(folder_); }

    std::unique_ptr<Store> OpenStore()
    {
        std::string error;
        auto store = Store::Open(folder_, error);
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
        // function that returns one.
        EXPECT_TRUE(store) << error;
        return store;
    }
    // The file's raw text, for comparing before and after a change. A file that cannot be opened
    // reads as an empty string.
    std::string FileText() const
    {
        std::ifstream in(folder_ / Store::FileName);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path folder_;
};

// The inner block destroys the first store before the second is opened, so the values checked
// below can only have come from the file.
TEST_F(MachineFolder, ValuesOutliveTheStoreObject)
{
    {
        auto store = OpenStore();
        ASSERT_EQ(store->CreateKey(Parameters), Status::Ok);
        ASSERT_EQ(store->SetValue(Parameters, "DebugSetting", Value::String(u"6-7.3,2.2")), Status::Ok);
        ASSERT_EQ(store->SetValue(Parameters, "", Value::Dword(5)), Status::Ok) << "the default value";
        // A value with no data at all must survive the file form as well, and stay distinct from a
        // missing value.
        ASSERT_EQ(store->SetValue(Parameters, "Blob", Value::Binary(std::vector<uint8_t>{})), Status::Ok);
    }
    auto store = OpenStore();
    EXPECT_EQ(store->value(Parameters, "debugsetting"), Value::String(u"6-7.3,2.2")) << "names fold case";
    EXPECT_EQ(store->value(Parameters, ""), Value::Dword(5));
    EXPECT_EQ(store->value(Parameters, "Blob"), Value::Binary(std::vector<uint8_t>{}));
    // Names come back in folded order, the empty default name first, and in the case they were
    // created with, although the lookup above used another.
    EXPECT_EQ(store->ValueNames(Parameters), (std::vector<std::string>{"", "Blob", "DebugSetting"}));
    EXPECT_EQ(store->Subkeys("MACHINE\\system\\CurrentControlSet\\Services"), std::vector<std::string>{"Quendel"});
}

TEST_F(MachineFolder, KeysAndValuesAreCheckedAndDeleted)
{
    auto store = OpenStore();
    EXPECT_EQ(store->SetValue(Parameters, "X", Value::Dword(1)), Status::NotFound) << "the key must exist";
    // In turn: an empty path, an empty name in the middle, an empty name at the end, an unknown
    // root and a control character.
    for (const char *bad : {"", "Machine\\\\Twice", "Machine\\", "Elsewhere\\Key", "Machine\\Bad\x01Name"})
        EXPECT_EQ(store->CreateKey(bad), Status::Invalid) << bad;
    ASSERT_EQ(store->CreateKey(Parameters), Status::Ok);
    // The key exists by now, so Invalid here speaks of the value name and not of the path.
    EXPECT_EQ(store->SetValue(Parameters, "Line\nBreak", Value::Dword(1)), Status::Invalid);
    // One byte over the limit: 1048577 bytes where 1048576 are allowed.
    Value big{registry::RegBinary, std::vector<uint8_t>(registry::MaxValueData + 1)};
    EXPECT_EQ(store->SetValue(Parameters, "Big", big), Status::Invalid);

    ASSERT_EQ(store->SetValue(Parameters, "X", Value::Dword(1)), Status::Ok);
    EXPECT_EQ(store->DeleteValue(Parameters, "x"), Status::Ok);
    EXPECT_EQ(store->DeleteValue(Parameters, "x"), Status::NotFound);
    EXPECT_EQ(store->DeleteKey("Machine"), Status::Invalid) << "roots stay";
    // Parameters lies four levels below System, so its absence afterwards shows that the whole
    // subtree went.
    EXPECT_EQ(store->DeleteKey("Machine\\System"), Status::Ok);
    EXPECT_FALSE(store->KeyExists(Parameters));
    // A second store is opened on the folder while the first still lives; it sees the deletion
    // because each change is written at once.
    EXPECT_TRUE(OpenStore()->KeyExists("Machine")) << "the file holds the deletion";
    EXPECT_FALSE(OpenStore()->KeyExists("Machine\\System"));
}

TEST_F(MachineFolder, FailedWriteLeavesTheOldFile)
{
    auto store = OpenStore();
    ASSERT_EQ(store->CreateKey(Parameters), Status::Ok);
    // Taken after a successful change, so there is a complete file to compare with once the next
    // write fails.
    const std::string before = FileText();
    // The temporary file's place is taken, so the new file cannot be made.
    fs::create_directory(folder_ / (std::string(Store::FileName) + ".tmp"));
    EXPECT_EQ(store->SetValue(Parameters, "X", Value::Dword(1)), Status::Io);
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(store->value(Parameters, "X"), Value::Dword(1)) << "the change stands in memory";
}

TEST_F(MachineFolder, MalformedStoreFilesAreRefused)
{
    // In turn: no header, a wrong header, a value before any key, seven hex digits, a digit that
    // is not hex, a type number beyond 32 bits, missing fields, an unknown root, a last line
    // without its line break, and an unknown word.
    const char *files[] = {
        "",
        "not a store\n",
        "calvane-registry 1\nvalue 4 01000000 X\n",
        "calvane-registry 1\nkey Machine\\A\nvalue 4 0100000 X\n",
        "calvane-registry 1\nkey Machine\\A\nvalue 4 01000G00 X\n",
        "calvane-registry 1\nkey Machine\\A\nvalue 99999999999 - X\n",
        "calvane-registry 1\nkey Machine\\A\nvalue 4\n",
        "calvane-registry 1\nkey Nowhere\\A\n",
        "calvane-registry 1\nkey Machine\\A",
        "calvane-registry 1\nsomething\n",
    };
    for (const char *text : files) {
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before Open reads it. Opening it also truncates the text of the previous round.
        std::ofstream(folder_ / Store::FileName) << text;
        std::string error;
        EXPECT_FALSE(Store::Open(folder_, error)) << text;
        EXPECT_FALSE(error.empty());
    }
}

// Creates the key by the long root name, sets the value by the short one and reads it by the
// kernel path, so all three must map to one store path.
TEST(RegistryViews, KernelAndUserPathsReachTheSameKey)
{
    auto store = Store::InMemory();
    registry::UserView user(*store);
    ASSERT_EQ(user.CreateKey("HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\Quendel\\Parameters"),
              Status::Ok);
    ASSERT_EQ(user.SetValue("HKLM\\System\\CurrentControlSet\\Services\\Quendel\\Parameters", "DebugSetting",
                            Value::String(u"0-99.3")),
              Status::Ok);
    const auto kernelPath = registry::KernelView::StorePath(
        u"\\REGISTRY\\Machine\\System\\CurrentControlSet\\Services\\Quendel\\Parameters");
    // ASSERT stops the test here, as the next line dereferences the result.
    ASSERT_TRUE(kernelPath);
    EXPECT_EQ(store->value(*kernelPath, "DebugSetting"), Value::String(u"0-99.3"));

    EXPECT_EQ(registry::KernelView::StorePath(u"\\Registry\\User\\S-1"), "User\\S-1");
    // Begins with the whole machine prefix, but what follows is "ry" and not a backslash, so it
    // names another key.
    EXPECT_EQ(registry::KernelView::StorePath(u"\\Registry\\Machinery"), std::nullopt);
    EXPECT_EQ(registry::KernelView::StorePath(u"\\Device\\X"), std::nullopt);
    EXPECT_EQ(registry::UserView::StorePath("HKU\\S-1"), "User\\S-1");
    // This root is not among those the user view maps, so the call ends with Invalid before it
    // reaches the store.
    EXPECT_EQ(user.SetValue("HKEY_CLASSES_ROOT\\X", "a", Value::Dword(1)), Status::Invalid);
}

TEST(RegistryText, StringValuesAsUtf8AndEverythingElseEmpty)
{
    auto store = Store::InMemory();
    ASSERT_EQ(store->CreateKey(Parameters), Status::Ok);
    store->SetValue(Parameters, "FriendlyName", Value::String(u"Cam\u00E9ra"));
    // The expandable type counts as a string too, and its text comes back with %SystemRoot%
    // unexpanded.
    store->SetValue(Parameters, "ImagePath", Value::String(u"%SystemRoot%\\x.sys", registry::RegExpandSz));
    store->SetValue(Parameters, "Start", Value::Dword(3));
    store->SetValue(Parameters, "Blank", Value::String(u""));
    EXPECT_EQ(store->Text(Parameters, "friendlyname"), "Cam\xC3\xA9ra");
    EXPECT_EQ(store->Text(Parameters, "ImagePath"), "%SystemRoot%\\x.sys");
    EXPECT_EQ(store->Text(Parameters, "Start"), "") << "no string";
    // A blank string, a missing value and a missing key all give the same empty text; a caller who
    // must tell them apart needs value() or KeyExists().
    EXPECT_EQ(store->Text(Parameters, "Blank"), "");
    EXPECT_EQ(store->Text(Parameters, "Missing"), "");
    EXPECT_EQ(store->Text("Machine\\NoSuchKey", "FriendlyName"), "");
}

TEST(RegistryNames, OneNameWhateverTheCaseOfItsLetters)
{
    struct Case {
        const char *a, *b;
        bool same;
    };
    const Case cases[] = {
        {"USB\\VID_F1C7&PID_401A", "usb\\vid_f1c7&pid_401a", true},
        {"Rvcam", "RVCAM", true},
        {"Rvcam", "Rvcam2", false},
        {"", "", true},
        {"a", "", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(registry::Store::SameName(c.a, c.b), c.same) << c.a << " / " << c.b;
        // SameName must agree with the map order, which takes two names as one when neither sorts
        // before the other. If they differed, a name could match here and still get its own entry
        // in a map.
        EXPECT_EQ(registry::Store::SameName(c.a, c.b),
                  !registry::Store::Less{}(c.a, c.b) && !registry::Store::Less{}(c.b, c.a));
    }
}

} // namespace
