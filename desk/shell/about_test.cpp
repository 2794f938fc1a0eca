/*
 * Checks the texts of the about box and the keys that close it. The company name has to be written
 * before Load, because the box reads it while loading.
 */
#include "desk/shell/frm_about.h"
#include "desk/testing/desk_test.h"

namespace desk::testing {
namespace {

using AboutTest = DeskTest;

TEST_F(AboutTest, NamesTheProgramAndTheCompany)
{
    WriteCompanyName(QStringLiteral("Orchid Labs"));
    FrmAbout about;
    about.Load();
    EXPECT_EQ(about.Caption(), QStringLiteral("About Calvane Professional Ver 5.0"));
    EXPECT_EQ(about.lblTitle.Caption(), QStringLiteral("Application Title: Calvane Professional Ver 5.0"));
    EXPECT_EQ(about.lblCompanyName.Caption(), QStringLiteral("Orchid Labs"));
}

// A missing name reads as empty; the "No" that GetCompanyName gives for a failed read must not
// show here.
TEST_F(AboutTest, NoCompanyNameLeavesTheLineEmpty)
{
    FrmAbout about;
    about.Load();
    EXPECT_EQ(about.lblCompanyName.Caption(), QString());
}

TEST_F(AboutTest, EnterAndEscClose)
{
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
        FrmAbout about;
        about.Show();
        forms::testing::PressKey(about, key);
        EXPECT_FALSE(about.IsLoaded()) << key;
    }
}

} // namespace
} // namespace desk::testing
