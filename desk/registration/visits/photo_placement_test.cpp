// A new visitor's photo that cannot be put in place (here a folder stands
// where it goes) stops the check-in or black-list save before anything is
// stored: the tab stays in NEW, the box says why, and once the cause is
// gone the same Save stores the row with its photo.

#include "desk/registration/registration_window_test.h"

#include "desk/base/session.h"
#include "desk/testing/boxes.h"
#include "platform/core/runtime_error.h"
#include "platform/db/connection.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <functional>

namespace desk::testing {
namespace {

using forms::testing::Click;
using forms::testing::FocusTo;
using forms::testing::SelectTab;
using forms::testing::Type;

// Runs one scenario through both forms that store a new visitor, check-in and black list. A table
// of cases supplies what differs: the tab, the table, how the form is filled, its Save button and
// its mode. Each round blocks the photo's path with a folder, saves and compares tables and folder
// with the state before, then removes the block and presses Save again on the same open window.
// All of it turns on this one number, so each round must end with the number unknown and its photo
// path free.
const QString Newcomer = QStringLiteral("700303037777");

class PhotoPlacementTest : public RegistrationWindowTest {
protected:
    // Folders and hidden entries are listed too, so both the blocking folder and a stray temporary
    // file show up. Sorting by name makes two listings comparable.
    QStringList Files() const
    {
        return QDir(ImagesFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // A table name cannot be bound as a parameter, so it is joined into the text, while the number
    // is bound.
    long Count(const QString &table)
    {
        return long(
            Scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE Id = ?"), {Newcomer})
                .ToLong());
    }
};

TEST_F(PhotoPlacementTest, APhotoThatCannotBePutInPlaceStoresNothing)
{
    struct Case {
        const char *name;
        int tab;
        const char *table;
        std::function<void(FrmRegistration &)> fill;
        // The button is looked up from the window at each call, because every case opens a new
        // window. The lambdas spell out the reference return type, since otherwise they would
        // return the button by value.
        std::function<forms::CommandButton &(FrmRegistration &)> save;
        std::function<RecordMode(FrmRegistration &)> mode;
    } cases[] = {
        {"check-in", 0, "Registration",
         [this](FrmRegistration &) {
             // These helpers work on the fixture's own window, which is why the lambda leaves its
             // argument unnamed.
             StartCheckIn(Newcomer);
             FillVisit(QStringLiteral("V01"));
         },
         [](FrmRegistration &w) -> forms::CommandButton & { return w.tabReg.CmdSaveReg; },
         [](FrmRegistration &w) { return w.RegMode; }},
        {"black list", 4, "BlackListed",
         [](FrmRegistration &w) {
             Click(w.tabBlack.CmdNewBlack);
             Type(w.tabBlack.ComboBlack_Id, Newcomer);
             FocusTo(w.tabBlack.TxtBlack_Name);
             w.tabBlack.TxtBlack_Name.SetText(QStringLiteral("Lim Bad"));
             w.tabBlack.TxtBlack_Company.SetText(QStringLiteral("Shady Co"));
         },
         [](FrmRegistration &w) -> forms::CommandButton & { return w.tabBlack.CmdSaveBlack; },
         [](FrmRegistration &w) { return w.BlackMode; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The check-in case ends with the newcomer stored in Master. Left there, the black-list
        // case would no longer be about a new visitor and its count of 0 would fail.
        DbConnection().Execute(QStringLiteral("DELETE FROM Master"));
        // The inner folder keeps the blocking one from being empty, so a plain folder removal
        // cannot clear the way either.
        ASSERT_TRUE(QDir(ImagesFolder()).mkpath(Newcomer + QStringLiteral(".jpg/inside")));
        // Taken after the block is made, so the failed save must leave the folder standing as well
        // as add nothing.
        const QStringList before = Files();
        Open();
        SelectTab(window->TABSMSENTRY, c.tab);
        c.fill(*window);
        boxes->Expect(Box(QStringLiteral("Confirm To Save?"), forms::VbQuestion, forms::VbYes));
        boxes->Expect(
            ErrorBox(core::errors::PathFileAccess, QStringLiteral("Path/File access error (Is a directory)")));
        Click(c.save(*window));
        EXPECT_EQ(Count(QLatin1String(c.table)), 0);
        EXPECT_EQ(Count(QStringLiteral("Master")), 0);
        EXPECT_EQ(Files(), before);
        EXPECT_EQ(c.mode(*window), RecordMode::New);

        // The cause gone, the same entry saves, with its photo.
        ASSERT_TRUE(QDir(Photo(Newcomer)).removeRecursively());
        boxes->Expect(Box(QStringLiteral("Confirm To Save?"), forms::VbQuestion, forms::VbYes));
        Click(c.save(*window));
        EXPECT_EQ(Count(QLatin1String(c.table)), 1);
        EXPECT_EQ(c.mode(*window), RecordMode::Save);
        EXPECT_FALSE(QImage(Photo(Newcomer)).isNull());
        EXPECT_EQ(Files(), QStringList{Newcomer + QStringLiteral(".jpg")});
        window.reset();
        DbConnection().Execute(QStringLiteral("DELETE FROM Registration"));
        // A file left under this name would make the next round's mkpath fail.
        QFile::remove(Photo(Newcomer));
    }
}

} // namespace
} // namespace desk::testing
