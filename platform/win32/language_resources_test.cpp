/*
 * Tests the user language, system error texts, resource modules and dialogs made from a resource
 * template. The language, the registered tables and the dialog handlers outlive a single test, so
 * each test that changes one puts it back or removes it at its end. Loads are counted, so a module
 * stays usable until every load has had its FreeResourceModule.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/error_texts.h"
#include "platform/win32/language.h"
#include "platform/win32/last_error.h"
#include "platform/win32/modeless_dialogs.h"
#include "platform/win32/resource_modules.h"

namespace win32 {
namespace {

TEST(LanguageTest, TheUserLanguageIsASettingSplitIntoPrimaryAndSubLanguage)
{
    EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
    // 0x4C0A splits into its low ten bits, 0x00A, and the rest shifted down by ten, 0x13.
    SetUserDefaultLangID(0x4C0A);
    EXPECT_EQ(GetUserDefaultLangID(), 0x4C0A);
    EXPECT_EQ(PRIMARYLANGID(0x4C0A), 0x0A);
    EXPECT_EQ(SUBLANGID(0x4C0A), 0x13);
    SetUserDefaultLangID(LANG_ENGLISH_US);
}

TEST(ErrorTextTest, KnownNumbersGiveTheirTextAndTheRestFailWithoutWriting)
{
    const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    char buffer[64] = "untouched";
    // 19 counts the 17 characters of the sentence, the carriage return and the line feed, but not
    // the terminator.
    EXPECT_EQ(FormatMessageA(flags, nullptr, ERROR_ACCESS_DENIED, 0x0407, buffer, sizeof buffer, nullptr), 19u);
    EXPECT_STREQ(buffer, "Access is denied.\r\n");

    // Each row breaks one thing: an unknown number, a buffer of 19 where 20 are needed, and a call
    // without FORMAT_MESSAGE_IGNORE_INSERTS.
    const struct {
        DWORD flags;
        DWORD message;
        DWORD size;
        DWORD error;
    } failures[] = {
        {flags, 424242, sizeof buffer, ERROR_MR_MID_NOT_FOUND},
        {flags, ERROR_ACCESS_DENIED, 19, ERROR_INSUFFICIENT_BUFFER}, // no room for the terminator
        {FORMAT_MESSAGE_FROM_SYSTEM, ERROR_ACCESS_DENIED, sizeof buffer, ERROR_INVALID_PARAMETER},
    };
    for (const auto &c : failures) {
        // Refilled for each row, so that a write by one case cannot hide in the next.
        std::strcpy(buffer, "untouched");
        EXPECT_EQ(FormatMessageA(c.flags, nullptr, c.message, 0, buffer, c.size, nullptr), 0u) << c.message;
        EXPECT_EQ(GetLastError(), c.error) << c.message;
        EXPECT_STREQ(buffer, "untouched");
    }
}

const ResourceString strings[] = {{1200, "Launch the camera program"}, {1201, "A new picture"}};
const ResourceTable Table = {RESOURCE_TABLE_VERSION, strings, 2, nullptr, 0};
// Differs from Table only in its version, so the version is what a refused load is about.
const ResourceTable FutureTable = {RESOURCE_TABLE_VERSION + 1, strings, 2, nullptr, 0};

TEST(ResourceModuleTest, ARegisteredTableGivesItsStringsCutToTheBufferAndCountsItsLoads)
{
    ResourceModules::RegisterTable("Strings.crl", &Table);
    // Registered as Strings.crl, yet found with a folder in front and in capitals.
    HINSTANCE module = LoadResourceModule("C:\\Program Files\\STRINGS.CRL");
    ASSERT_NE(module, nullptr);
    // A second load gives the same handle and needs its own free.
    EXPECT_EQ(LoadResourceModule("strings.crl"), module);

    char buffer[8];
    // Eight bytes hold seven characters and the terminator, so the 13-character string is cut; the
    // result counts what was copied.
    EXPECT_EQ(LoadStringA(module, 1201, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "A new p");
    EXPECT_EQ(LoadStringA(module, 1199, buffer, sizeof buffer), 0);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(FindDialogResource(module, 106), nullptr);

    EXPECT_TRUE(FreeResourceModule(module));
    EXPECT_EQ(LoadStringA(module, 1200, buffer, sizeof buffer), 7); // one load is left
    EXPECT_TRUE(FreeResourceModule(module));
    EXPECT_EQ(LoadStringA(module, 1200, buffer, sizeof buffer), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FreeResourceModule(module));
    ResourceModules::RemoveTable("Strings.crl");
}

TEST(ResourceModuleTest, MissingModulesAndOtherTableVersionsDoNotLoad)
{
    EXPECT_EQ(LoadResourceModule("Nowhere.crl"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadResourceModule(""), nullptr);
    ResourceModules::RegisterTable("Future.crl", &FutureTable);
    EXPECT_EQ(LoadResourceModule("Future.crl"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);
    ResourceModules::RemoveTable("Future.crl");
    // The refused loads left nothing loaded; this also relies on earlier tests having freed their
    // modules.
    EXPECT_EQ(ResourceModules::LoadedCount(), 0);
}

TEST(ResourceModuleTest, AModuleFileBesideTheProgramGivesItsDialogsAndStrings)
{
    HINSTANCE module = LoadResourceModule("TestResources.crl");
    ASSERT_NE(module, nullptr);
    const ResourceDialog *dialog = FindDialogResource(module, 100);
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(dialog->caption, "Test");
    ASSERT_EQ(dialog->controlCount, 1);
    EXPECT_EQ(dialog->controls[0].kind, ResourceControlKind::PushButton);
    EXPECT_STREQ(dialog->controls[0].text, "OK");
    char buffer[32];
    EXPECT_EQ(LoadStringA(module, 7, buffer, sizeof buffer), 13);
    EXPECT_STREQ(buffer, "From the file");
    EXPECT_TRUE(FreeResourceModule(module));
}

TEST(ModelessDialogTest, DialogsFromATemplateShowUntilDestroyed)
{
    // The table points at this local, so it is removed before the two go out of scope.
    const ResourceDialog dialog = {106, "Please wait", 180, 40, "MS Sans Serif", 8, nullptr, 0};
    const ResourceTable withDialog = {RESOURCE_TABLE_VERSION, nullptr, 0, &dialog, 1};
    ResourceModules::RegisterTable("Wait.crl", &withDialog);
    HINSTANCE module = LoadResourceModule("Wait.crl");
    std::vector<std::string> shown;
    int hidden = 0;
    // The handlers capture shown and hidden by reference, so they are cleared before those go out
    // of scope.
    SetModelessDialogHandlers(
        [&](HWND, const ResourceDialog &t, HWND owner) {
            shown.push_back(std::string(t.caption) + (owner != nullptr ? " owned" : ""));
        },
        [&](HWND) { ++hidden; });

    // The show handler only tests it against null, so an invented value is enough.
    HWND owner = reinterpret_cast<HWND>(0x40);
    HWND box = CreateDialogFromResource(module, 106, owner);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(CreateDialogFromResource(module, 107, owner), nullptr);
    EXPECT_EQ(ModelessDialogs::Open(), (std::vector<int>{106}));
    EXPECT_EQ(shown, (std::vector<std::string>{"Please wait owned"}));
    EXPECT_TRUE(IsWindow(box));
    EXPECT_TRUE(DestroyWindow(box));
    EXPECT_FALSE(IsWindow(box));
    EXPECT_FALSE(DestroyWindow(box));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // The second DestroyWindow was refused and did not call the handler again.
    EXPECT_EQ(hidden, 1);

    SetModelessDialogHandlers({}, {});
    FreeResourceModule(module);
    ResourceModules::RemoveTable("Wait.crl");
}

} // namespace
} // namespace win32
