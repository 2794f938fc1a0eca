// A check-in while another desk holds the database: the save says so and
// stores nothing, the entry stays as typed, and the same Save stores it
// (with the new visitor's photo) once the other desk is done.

#include "desk/registration/registration_window_test.h"

#include "desk/base/session.h"
#include "desk/testing/boxes.h"
#include "platform/db/connection.h"
#include "platform/db/datalink.h"

#include <QDir>
#include <QImage>

namespace desk::testing {
namespace {

using forms::testing::Click;

class CheckInContentionTest : public RegistrationWindowTest {
protected:
    long Count(const QString &sql, const db::Params &params = {}) { return long(Scalar(sql, params).ToLong()); }
};

TEST_F(CheckInContentionTest, ALockedDatabaseKeepsTheEntryForTheNextSave)
{
    if (EngineOfThisRun() != db::Engine::SQLite)
        GTEST_SKIP() << "one SQLite file shared by several desks";
    const QString newcomer = QStringLiteral("700303037777");
    // This desk gives up at once instead of after the busy wait.
    DbConnection().Execute(QStringLiteral("PRAGMA busy_timeout = 0"));
    Open();
    StartCheckIn(newcomer);
    FillVisit(QStringLiteral("V01"));
    db::Connection other;
    other.Open(QStringLiteral("File Name=") + File(QStringLiteral("zw.udl")));
    other.BeginTrans(db::TransactionLock::Immediate);
    {
        YesToEverything answers;
        Click(Reg().CmdSaveReg);
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Registration")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Master")), 0);
    EXPECT_EQ(QDir(ImagesFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(window->RegMode, RecordMode::New);
    EXPECT_EQ(Reg().ComboReg_Id.Text(), newcomer);
    EXPECT_EQ(Reg().TxtReg_Company.Text(), QStringLiteral("Acme Works"));
    other.RollbackTrans();

    SaveConfirmed();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Registration WHERE Id = ?"), {newcomer}), 1);
    EXPECT_FALSE(QImage(Photo(newcomer)).isNull());
}

} // namespace
} // namespace desk::testing
