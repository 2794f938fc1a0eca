/*
 * Runs the images path window against a real settings file and real folders. Each test stores a
 * starting path before showing the window, since the path is read on showing, then edits or picks
 * a new one, queues the expected message boxes and clicks. StoredPath reads the file again
 * afterwards, so the checks cover what was written and not just what the window displays.
 */
#include "desk/shell/frm_images_setting.h"

#include "desk/common/settings_file.h"
#include "desk/testing/desk_test.h"

#include "platform/core/program_folder.h"

#include <QDir>
#include <QFile>

namespace {

using desk::testing::Box;
using forms::testing::Click;

class ImagesSettingTest : public desk::testing::DeskTest {
protected:
    ImagesSettingTest() : DeskTest(Start::OpenTables) {}
    void SetPath(const QString &path) { ASSERT_TRUE(desk::WriteIniValue("Images Folder", "Path", path)); }
    QString StoredPath()
    {
        // A starting value that no test expects, so a read that leaves the variable alone shows up
        // as a mismatch.
        QString path = "unread";
        desk::ReadIniValue("Images Folder", "Path", path);
        return path;
    }
    // The first-run test relies on File placing names under the program folder: making "Images"
    // here is what lets the proposed path pass the existence check.
    QString MakeFolder(const QString &name)
    {
        const QString path = File(name);
        QDir().mkpath(path);
        return path;
    }
    QString Question(const QString &path) const { return "Save change images folder location to \r\n\n" + path + "? "; }
    desk::FrmImagesSetting window;
};

TEST_F(ImagesSettingTest, FirstRunOffersTheProgramsImagesFolder)
{
    SetPath("");
    window.Show();
    EXPECT_EQ(window.Caption(), "Images Path");
    EXPECT_EQ(window.txtCurImagesLoc.Text(), "");
    EXPECT_EQ(window.txtNewImagesLoc.Text(), core::ProgramFolder() + "/Images");
    // Nobody has typed anything: filling in the proposal fired Change, and that enabled Save.
    EXPECT_TRUE(window.cmdOK.Enabled());

    // Save succeeds only once that folder exists.
    boxes->Expect(Box("Image folder does not exist.", forms::VbExclamation));
    Click(window.cmdOK);
    EXPECT_TRUE(window.IsLoaded());
    MakeFolder("Images");
    boxes->Expect(Box(Question(core::ProgramFolder() + "/Images"), forms::VbQuestion, forms::VbYes));
    Click(window.cmdOK);
    EXPECT_FALSE(window.IsLoaded());
    EXPECT_EQ(StoredPath(), core::ProgramFolder() + "/Images");
}

TEST_F(ImagesSettingTest, ShowsTheCurrentFolderAndWaitsForANewOne)
{
    // The padding checks that the stored path is trimmed before it is shown.
    SetPath("  " + MakeFolder("Old") + " ");
    window.Show();
    EXPECT_EQ(window.txtCurImagesLoc.Text(), File("Old"));
    EXPECT_EQ(window.txtNewImagesLoc.Text(), "");
    EXPECT_FALSE(window.cmdOK.Enabled());
    forms::testing::Type(window.txtNewImagesLoc, "x");
    EXPECT_TRUE(window.cmdOK.Enabled());
    // Emptying the box keeps Save usable; Save then refuses.
    window.txtNewImagesLoc.SetText("");
    EXPECT_TRUE(window.cmdOK.Enabled());
    boxes->Expect(Box("Image folder does not exist.", forms::VbExclamation));
    Click(window.cmdOK);
    // The refused save must leave the file as it was.
    EXPECT_EQ(StoredPath(), File("Old"));
}

TEST_F(ImagesSettingTest, TheSameFolderIsRefusedButLetterCaseCounts)
{
    const QString lower = MakeFolder("photos");
    const QString upper = MakeFolder("PHOTOS");
    SetPath(lower);
    window.Show();
    // The spaces around the path are trimmed before the comparison, so this still counts as the
    // current folder.
    window.txtNewImagesLoc.SetText(" " + lower + " ");
    boxes->Expect(Box("New images location is same with the current images location. ", forms::VbInformation));
    Click(window.cmdOK);
    EXPECT_TRUE(window.IsLoaded());

    // Differs from the stored path in letter case only, which is enough to get past the comparison
    // and reach the question.
    window.txtNewImagesLoc.SetText(upper + "  ");
    boxes->Expect(Box(Question(upper), forms::VbQuestion, forms::VbNo));
    Click(window.cmdOK);
    EXPECT_TRUE(window.IsLoaded());
    // After No the box keeps its trailing spaces, because only the local copy of the path is
    // trimmed.
    EXPECT_EQ(window.txtNewImagesLoc.Text(), upper + "  ");
    EXPECT_EQ(StoredPath(), lower);

    boxes->Expect(Box(Question(upper), forms::VbQuestion, forms::VbYes));
    Click(window.cmdOK);
    EXPECT_EQ(StoredPath(), upper); // stored trimmed
}

TEST_F(ImagesSettingTest, ASettingsFileThatRefusesTheWriteSaysSoAndStaysOpen)
{
    SetPath(MakeFolder("Old"));
    const QString fresh = MakeFolder("New");
    // With owner read permission alone the file can still be loaded, so the window opens normally
    // and only the write is refused.
    QFile::setPermissions(desk::IniFilePath(), QFile::ReadOwner);
    window.Show();
    window.txtNewImagesLoc.SetText(fresh);
    // Two boxes are expected in turn: the folder passes the checks and is confirmed before the
    // write fails.
    boxes->Expect(Box(Question(fresh), forms::VbQuestion, forms::VbYes));
    boxes->Expect(
        Box("Failed to save image folder path.\n\nThe settings file \"" + desk::IniFilePath() + "\" is read-only.",
            forms::VbExclamation));
    Click(window.cmdOK);
    EXPECT_TRUE(window.IsLoaded());
    EXPECT_EQ(StoredPath(), File("Old"));
}

TEST_F(ImagesSettingTest, ThePickedFolderLandsTrimmedAndShowsInFullOnThePicker)
{
    SetPath(MakeFolder("Old"));
    const QString picked = MakeFolder("Picked");
    // The spaces tell the two uses of the picked folder apart: the path box gets it trimmed, the
    // tooltip exactly as returned.
    window.ChooseFolder = [&] { return " " + picked + " "; };
    window.Show();
    Click(window.FolderBrowse1);
    EXPECT_EQ(window.txtNewImagesLoc.Text(), picked);
    EXPECT_EQ(window.FolderBrowse1.widget()->toolTip(), " " + picked + " ");
    EXPECT_TRUE(window.cmdOK.Enabled());

    // An empty result must not clear the folder picked before.
    window.ChooseFolder = [] { return QString(); }; // the user gave up
    Click(window.FolderBrowse1);
    EXPECT_EQ(window.txtNewImagesLoc.Text(), picked);

    Click(window.cmdCancel);
    EXPECT_FALSE(window.IsLoaded());
    EXPECT_EQ(StoredPath(), File("Old"));
}

// A folder whose name the settings file cannot hold is refused with the
// limit named, not stored with '?' in place of its letter.
TEST_F(ImagesSettingTest, AFolderNameOutsideTheCodePageIsRefused)
{
    SetPath(MakeFolder("Old"));
    window.Show();
    // The folder really exists, so the existence check passes and the code page check is what
    // refuses it. Of the letters outside Windows-1252, "ę" comes first and is the one named.
    window.txtNewImagesLoc.SetText(MakeFolder(QString::fromUtf8("Zdjęcia Łódź")));
    boxes->Expect(Box("The letter \"ę\" cannot be stored: the desk keeps text in Windows-1252 (Western European "
                      "letters) only.",
                      forms::VbExclamation));
    Click(window.cmdOK);
    EXPECT_TRUE(window.IsLoaded());
    EXPECT_EQ(StoredPath(), File("Old"));
}

} // namespace
