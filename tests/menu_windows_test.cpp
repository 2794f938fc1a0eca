// Every window the main menu opens, made as the program makes it, shows in
// the desk's font; one that asks for a choice and offers OK and Cancel takes
// Enter as OK and Escape as Cancel, whichever of its boxes has the focus. The windows come from the
// menu's own table, so a window added to the menu is tested by being there.

#include "desk/app/desk_windows.h"

#include "desk/common/window_catalog.h"
#include "desk/shell/menu_table.h"
#include "desk/testing/desk_test.h"

#include "platform/forms/buttons.h"
#include "platform/forms/font.h"
#include "platform/forms/testing.h"
#include "platform/forms/window.h"
#include "platform/report/preview.h"

#include <algorithm>
#include <set>
#include <span>
#include <string_view>

namespace desk::testing {
namespace {

// The button of the window captioned caption ("&OK" is "OK"), or nullptr.
forms::CommandButton *ButtonCaptioned(forms::Window &window, const QString &caption)
{
    for (forms::Control *control : window.Controls()) {
        auto *button = dynamic_cast<forms::CommandButton *>(control);
        if (button && button->Caption().remove(u'&').trimmed() == caption)
            return button;
    }
    return nullptr;
}

// The boxes of the window a user can type or pick in, in tab order's stead.
std::vector<forms::Control *> Boxes(forms::Window &window)
{
    std::vector<forms::Control *> boxes;
    for (forms::Control *control : window.Controls())
        if (control->CanFocus() && !dynamic_cast<forms::CommandButton *>(control))
            boxes.push_back(control);
    return boxes;
}

class MenuWindowsTest : public DeskTest {
protected:
    MenuWindowsTest() : DeskTest(Start::OpenTables) {}

    void SetUp() override
    {
        DeskTest::SetUp();
        UseImagesFolder();
        ClearWindowCatalog();
        RegisterDeskWindows();
    }
    void TearDown() override
    {
        ClearWindowCatalog();
        DeskTest::TearDown();
    }
};

TEST_F(MenuWindowsTest, EveryWindowShowsInTheDesksFontAndOptionWindowsTakeEnterAndEscape)
{
    // Every window that the menu's report, purge, archive and restore lists
    // open is an option window; the others are when they offer OK and Cancel.
    std::set<std::string_view> mustOffer;
    for (std::span<const char *const> list :
         {std::span<const char *const>(menu::ReportsList), std::span<const char *const>(menu::RegReportsList),
          std::span<const char *const>(menu::AppReportsList), std::span<const char *const>(menu::BlaReportsList),
          std::span<const char *const>(menu::PurgingList), std::span<const char *const>(menu::ArchivingList),
          std::span<const char *const>(menu::RestoreArchList)})
        mustOffer.insert(list.begin(), list.end());

    YesToEverything anyBox;
    for (const menu::Item &item : menu::Items) {
        if (item.action != menu::Action::Modal)
            continue;
        SCOPED_TRACE(item.name);
        if (!item.window || !HasWindow(QLatin1String(item.window))) {
            EXPECT_FALSE(mustOffer.contains(item.name)) << "opens no window";
            continue;
        }
        std::unique_ptr<forms::Window> window = MakeWindow(QLatin1String(item.window));
        ASSERT_TRUE(window);
        window->Show();
        EXPECT_EQ(window->font().pixelSize(), forms::DefaultFont().pixelSize());
        EXPECT_EQ(window->font().bold(), forms::DefaultFont().bold());
        forms::CommandButton *ok = ButtonCaptioned(*window, QStringLiteral("OK"));
        forms::CommandButton *cancel = ButtonCaptioned(*window, QStringLiteral("Cancel"));
        if (!ok || !cancel) {
            EXPECT_FALSE(mustOffer.contains(item.name)) << "no OK and Cancel";
            continue;
        }
        int oks = 0;
        int cancels = 0;
        ok->Click = [&] { ++oks; };
        cancel->Click = [&] { ++cancels; };
        const std::vector<forms::Control *> fields = Boxes(*window);
        EXPECT_FALSE(fields.empty());
        for (forms::Control *box : fields) {
            SCOPED_TRACE(box->Name().toStdString());
            box->SetFocus();
            oks = cancels = 0;
            forms::testing::PressKey(*window, Qt::Key_Return);
            EXPECT_EQ(oks, 1);
            forms::testing::PressKey(*window, Qt::Key_Escape);
            EXPECT_EQ(cancels, 1);
        }
    }
}

// Every report window of the menu with a day range: OK opens the preview at
// once, still reading its rows, so that it shows from the first moment and
// a Close there cancels the query.
TEST_F(MenuWindowsTest, EveryReportWindowOpensItsPreviewBeforeItsRowsAreRead)
{
    std::set<std::string_view> reports;
    for (std::span<const char *const> list :
         {std::span<const char *const>(menu::ReportsList), std::span<const char *const>(menu::RegReportsList),
          std::span<const char *const>(menu::AppReportsList), std::span<const char *const>(menu::BlaReportsList)})
        reports.insert(list.begin(), list.end());
    YesToEverything anyBox;
    int withRange = 0;
    for (const menu::Item &item : menu::Items) {
        if (item.action != menu::Action::Modal || !reports.contains(item.name))
            continue;
        SCOPED_TRACE(item.name);
        std::unique_ptr<forms::Window> window = MakeWindow(QLatin1String(item.window));
        ASSERT_TRUE(window);
        window->Show();
        const auto range = std::find_if(window->Controls().begin(), window->Controls().end(),
                                        [](forms::Control *c) { return c->Name() == "DTPFrom" && c->Usable(); });
        forms::CommandButton *ok = ButtonCaptioned(*window, QStringLiteral("OK"));
        if (range == window->Controls().end() || !ok)
            continue;
        ++withRange;
        int previews = 0;
        bool reading = false;
        {
            forms::testing::ScriptedWindows shown;
            shown.On<report::Preview>([&](report::Preview &p) {
                ++previews;
                reading = p.Reading();
                forms::testing::Click(p.cmdClose);
            });
            forms::testing::Click(*ok);
        }
        EXPECT_EQ(previews, 1);
        EXPECT_TRUE(reading);
        EXPECT_TRUE(window->IsLoaded());
    }
    EXPECT_GT(withRange, 0);
}

} // namespace
} // namespace desk::testing
