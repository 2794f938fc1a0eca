// Fails each database call of a save in turn, through the window: a failure
// before the commit leaves the tables and the photo folder as they were, one
// after it (the unification) leaves the check-in whole, and the item changes
// of a check-out are there whole or not at all.

#include "desk/registration/registration_window_test.h"

#include "desk/base/session.h"
#include "desk/testing/boxes.h"
#include "desk/testing/fake_windows.h"
#include "desk/testing/rows.h"
#include "desk/testing/snapshot.h"
#include "platform/db/connection.h"
#include "platform/db/fault.h"

#include <QDir>
#include <functional>

namespace desk::testing {
namespace {

using forms::testing::Click;
using forms::testing::FocusTo;
using forms::testing::Type;

const QStringList Tables = {"Registration",           "RegistrationOut",         "Master",     "Appointment",
                            "ItemDeclaration_Master", "ItemDeclaration_Details", "BlackListed"};
const QString Other = QStringLiteral("900202026666");

class FaultTest : public RegistrationWindowTest {
protected:
    void SetUp() override
    {
        RegistrationWindowTest::SetUp();
        // The check-in's visitor is known under a longer form of the number,
        // which the check-in and then the unification make the 12 characters.
        MasterRow(Card + QStringLiteral("1234"), QStringLiteral("Tan")).Insert();
        RegistrationOutRow(Card + QStringLiteral("1234"), Today.addDays(-3), Today.addDays(-3)).Insert();
        BlackListedRow(Card + QStringLiteral("1234")).Set(QStringLiteral("PURGE"), QStringLiteral("Y")).Insert();
        AppointmentRow(QStringLiteral("Tan Ah Kow"), QStringLiteral("Acme Works"), Today, QTime(14, 0)).Insert();
        OnSite(Other, QStringLiteral("Lee"), QStringLiteral("V02"));
        ItemDeclarationMasterRow(Other).Insert();
        const qint64 open = Scalar(QStringLiteral("SELECT IDId FROM ItemDeclaration_Master")).ToLong();
        ItemDeclarationDetailsRow(open, 1).Set(QStringLiteral("Description"), QStringLiteral("Drill")).Insert();
        windows->On<FakeItemDeclarationIn>([](FakeItemDeclarationIn &w) { w.OkWith({QStringLiteral("Laptop")}); });
        windows->On<FakeItemDeclarationOut>([](FakeItemDeclarationOut &) {});
    }

    // Runs flow until Save with the Nth call of Save failing, for N = 1, 2,
    // ... until one run meets no failure; judge checks the state each
    // failure left. The window is opened afresh for every run.
    void EveryFailure(const std::function<void()> &flow, const std::function<void(int)> &judge)
    {
        YesToEverything answers;
        for (int n = 1; n < 500; ++n) {
            Open();
            save_ = n;
            fired_ = false;
            flow();
            window.reset();
            if (!fired_)
                return;
            judge(n);
        }
        FAIL() << "the save never ran without a failure";
    }
    // Save, its Nth database call failing.
    void Save()
    {
        db::testing::FailNthCall fail(save_);
        Click(Reg().CmdSaveReg);
        fired_ = fail.Fired();
    }
    long Count(const QString &sql, const db::Params &params = {}) { return long(Scalar(sql, params).ToLong()); }
    QStringList Photos() { return QDir(ImagesFolder()).entryList(QDir::Files); }

    int save_ = 0;
    bool fired_ = false;
};

// A check-in of a visitor known under the card's longer form: the check-in
// gives that row the 12 characters, and the unification after the commit
// the finished visit, the black-list entry and the photo.
TEST_F(FaultTest, CheckInOfAKnownVisitor)
{
    const QString longer = Card + QStringLiteral("1234");
    MakeJpeg(Photo(longer), Qt::red);
    const QStringList before = TableContents(Tables);
    const QStringList photos = Photos();
    auto committed = [&] {
        return Count(QStringLiteral("SELECT COUNT(*) FROM Registration WHERE Id = ?"), {Card}) == 1;
    };
    auto whole = [&] {
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Master WHERE Id = ?"), {Card}), 1);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Master")), 2);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT Flag FROM Appointment")).ToString(), "T");
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ItemDeclaration_Master WHERE IDNo = ?"), {Card}), 1);
    };
    EveryFailure(
        [&] {
            StartCheckIn(Card);
            FillVisit(QStringLiteral("V01"));
            window->AppointmentId = qint32(Scalar(QStringLiteral("SELECT ID FROM Appointment")).ToLong());
            Click(Reg().cmdItemDeclaration);
            Save();
        },
        [&](int n) {
            SCOPED_TRACE(n);
            if (!committed()) {
                EXPECT_EQ(TableContents(Tables), before);
                EXPECT_EQ(Photos(), photos);
                return;
            }
            // The unification failed after the commit: the check-in stands,
            // the longer forms and their photo wait for the next one.
            whole();
            EXPECT_EQ(Scalar(QStringLiteral("SELECT ID FROM RegistrationOut")).ToString(), longer);
            EXPECT_EQ(Photos(), photos);
            // Back to the start for the next run.
            for (const char *undo : {"DELETE FROM Registration WHERE Id = ?",
                                     "DELETE FROM ItemDeclaration_Details WHERE IDId IN "
                                     "(SELECT IDId FROM ItemDeclaration_Master WHERE IDNo = ?)",
                                     "DELETE FROM ItemDeclaration_Master WHERE IDNo = ?",
                                     "UPDATE Appointment SET Flag = 'F' WHERE Name <> ?"})
                DbConnection().Execute(QLatin1String(undo), {Card});
            DbConnection().Execute(QStringLiteral("UPDATE Master SET Id = ?, Name = 'Tan', Company = NULL, "
                                                  "contact = NULL WHERE Id = ?"),
                                   {longer, Card});
            ASSERT_EQ(TableContents(Tables), before);
        });
    ASSERT_TRUE(committed());
    whole();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ID FROM RegistrationOut")).ToString(), Card);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Id FROM BlackListed")).ToString(), Card);
    EXPECT_EQ(Photos(), QStringList{Card + ".jpg"});
}

// A check-in of a new visitor: the photo is grabbed before the transaction
// and becomes the visitor's only once it has committed.
TEST_F(FaultTest, CheckInOfANewVisitor)
{
    const QString newcomer = QStringLiteral("700303037777");
    const QStringList before = TableContents(Tables);
    auto committed = [&] {
        return Count(QStringLiteral("SELECT COUNT(*) FROM Registration WHERE Id = ?"), {newcomer}) == 1;
    };
    EveryFailure(
        [&] {
            StartCheckIn(newcomer);
            FillVisit(QStringLiteral("V01"));
            Save();
        },
        [&](int n) {
            SCOPED_TRACE(n);
            if (!committed()) {
                EXPECT_EQ(TableContents(Tables), before);
                EXPECT_EQ(Photos(), QStringList());
                return;
            }
            // A failure in the unification: the check-in and its photo stand.
            EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Master WHERE Id = ?"), {newcomer}), 1);
            EXPECT_EQ(Photos(), QStringList{newcomer + ".jpg"});
            DbConnection().Execute(QStringLiteral("DELETE FROM Registration WHERE Id = ?"), {newcomer});
            DbConnection().Execute(QStringLiteral("DELETE FROM Master WHERE Id = ?"), {newcomer});
            QFile::remove(Photo(newcomer));
            ASSERT_EQ(TableContents(Tables), before);
        });
    ASSERT_TRUE(committed());
    EXPECT_EQ(Photos(), QStringList{newcomer + ".jpg"});
}

TEST_F(FaultTest, Edit)
{
    const QStringList before = TableContents(Tables);
    const QStringList photos = Photos();
    EveryFailure(
        [&] {
            Click(Reg().CmdEditReg);
            Type(Reg().ComboReg_Id, Other);
            FocusTo(Reg().TxtReg_Name);
            Reg().TxtReg_Purpose.SetText(QStringLiteral("Repair"));
            Click(Reg().cmdItemDeclaration);
            Save();
        },
        [&](int n) {
            EXPECT_EQ(TableContents(Tables), before) << "call " << n;
            EXPECT_EQ(Photos(), photos);
        });
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Purpose FROM Registration WHERE Id = ?"), {Other}).ToString(), "Repair");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Description FROM ItemDeclaration_Details")).ToString(), "Laptop");
}

TEST_F(FaultTest, Delete)
{
    const QStringList before = TableContents(Tables);
    EveryFailure(
        [&] {
            Click(Reg().CmdDelReg);
            Type(Reg().ComboReg_Id, Other);
            FocusTo(Reg().TxtReg_Name);
            Save();
        },
        [&](int n) { EXPECT_EQ(TableContents(Tables), before) << "call " << n; });
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Registration")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ItemDeclaration_Master")), 0);
}

TEST_F(FaultTest, CheckOut)
{
    const QStringList items = TableContents({"ItemDeclaration_Master", "ItemDeclaration_Details"});
    const QStringList visits = TableContents({"Registration", "RegistrationOut"});
    QStringList newItems;
    EveryFailure(
        [&] {
            Click(Reg().CmdNewRegOut);
            Reg().ComboReg_Badge.SetListIndex(0);
            Click(Reg().cmdItemDeclaration);
            Save();
        },
        [&](int n) {
            SCOPED_TRACE(n);
            const QStringList nowItems = TableContents({"ItemDeclaration_Master", "ItemDeclaration_Details"});
            if (nowItems != items) {
                // Saved whole, in a transaction of their own.
                if (newItems.isEmpty())
                    newItems = nowItems;
                EXPECT_EQ(nowItems, newItems);
                EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ItemDeclaration_Details WHERE Description = "
                                               "'Laptop'")),
                          1);
            }
            EXPECT_EQ(TableContents({"Registration", "RegistrationOut"}), visits);
        });
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Registration")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM RegistrationOut WHERE ID = ?"), {Other}), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ItemDeclaration_Details WHERE Description = 'Laptop'")), 1);
}

} // namespace
} // namespace desk::testing
