/*
 * Runs the unification against database tables and a folder of photos. Each test adds rows under
 * the 12-character number and longer forms of it, calls UpdateIdNumber or UnifyIdNumberRows, and
 * reads the columns back as one joined string. Photos are files named after the number, so a move
 * shows as one name vanishing and another appearing. Refusals and injected failures must leave
 * both rows and files as they were.
 */
#include "desk/common/id_number_update.h"

#include "desk/base/session.h"
#include "desk/common/settings_file.h"
#include "desk/testing/desk_test.h"

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/fault.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"

#include <QDir>
#include <QFile>

namespace {

using desk::DbConnection;

// Twelve characters, the one length that is accepted; the tests append a letter or blanks to get
// the longer forms.
const QString Card = "800101015555";

class UnificationTest : public desk::testing::DeskTest {
protected:
    UnificationTest() : DeskTest(Start::OpenTables) {}
    // The settings must name the test's own image folder before a call, or the photo step would
    // not look where Photo() puts the files.
    void SetUp() override
    {
        DeskTest::SetUp();
        images = File("Images");
        ASSERT_TRUE(QDir().mkpath(images));
        ASSERT_TRUE(desk::WriteIniValue("Images Folder", "Path", images));
    }
    void Exec(const QString &sql, const db::Params &params = {}) { DbConnection().Execute(sql, params); }
    void AddMaster(const QString &id, const QString &name = "Tan")
    {
        Exec("INSERT INTO Master (Id, Name) VALUES (?, ?)", {id, name});
    }
    void AddVisit(const QString &id)
    {
        Exec("INSERT INTO RegistrationOut (ID, DateIn, TimeIn, DateOut, TimeOut) "
             "VALUES (?, '2026-01-05', '08:00:00', '2026-01-05', '17:00:00')",
             {id});
    }
    void AddBlack(const QString &id)
    {
        Exec("INSERT INTO BlackListed (Id, PURGE, dateblk, TIMEBLK) VALUES (?, 'N', '2026-01-05', '08:00:00')", {id});
    }
    void AddDeclaration(const QString &id)
    {
        Exec("INSERT INTO ItemDeclaration_Master (IDNo, DateIn, TimeIn, FlagOut) VALUES (?, '2026-01-05', '08:00:00', "
             "0)",
             {id});
    }
    void AddVehicle(const QString &id) { Exec("INSERT INTO VehicleRegistration (IDNo) VALUES (?)", {id}); }
    // The values of a column, in key order, joined by commas.
    QString Column(const QString &sql)
    {
        db::Recordset rs;
        rs.Open(sql, DbConnection());
        QStringList values;
        for (; !rs.Eof(); rs.MoveNext())
            values << rs.Field(0).ToString();
        return values.join(',');
    }
    QString Photo(const QString &id) const { return images + "/" + id + ".jpg"; }
    QString images;
};

TEST_F(UnificationTest, RefusesNumbersThatAreNotTwelveCharacters)
{
    // A longer form is on record, so a number wrongly accepted would show as a changed row.
    AddMaster(Card + "A");
    // Lengths 11, 13, 0 and 13 again: the trailing blank counts, as the number is not trimmed.
    for (const QString &id : {Card.left(11), Card + "A", QString(), Card + " "})
        EXPECT_FALSE(desk::UpdateIdNumber(id)) << id.toStdString();
    EXPECT_EQ(Column("SELECT Id FROM Master"), Card + "A");
}

TEST_F(UnificationTest, RewritesTheLongerFormAndMovesItsPhoto)
{
    AddMaster(Card + "A");
    MakeJpeg(Photo(Card + "A"), Qt::red);
    EXPECT_TRUE(desk::UpdateIdNumber(Card));
    EXPECT_EQ(Column("SELECT Id FROM Master"), Card);
    EXPECT_TRUE(QFile::exists(Photo(Card)));
    EXPECT_FALSE(QFile::exists(Photo(Card + "A")));
}

TEST_F(UnificationTest, AllRowsOfTheFirstCandidateAndOnlyThoseAreRewritten)
{
    // Three visits share form A, and the last number has another prefix, so it must survive both
    // calls.
    for (const QString &id : {Card + "A", Card + "A", Card + "A", Card, Card + "B", QString("900101015555")})
        AddVisit(id);
    EXPECT_TRUE(desk::UpdateIdNumber(Card));
    // The greatest form (B) goes first; A waits for the next call.
    EXPECT_EQ(Column("SELECT ID FROM RegistrationOut ORDER BY RowId"),
              QStringList({Card + "A", Card + "A", Card + "A", Card, Card, "900101015555"}).join(','));
    // With B gone, A is the form found, and all three of its rows change in this one call.
    EXPECT_TRUE(desk::UpdateIdNumber(Card));
    EXPECT_EQ(Column("SELECT ID FROM RegistrationOut ORDER BY RowId"),
              QStringList({Card, Card, Card, Card, Card, "900101015555"}).join(','));
}

TEST_F(UnificationTest, GateTablesTakeTheOldestRow)
{
    // The two tables get their rows in opposite order. The oldest vehicle row already has the card
    // form, so the newer X row stays; the oldest declaration is the X row, so it is rewritten.
    AddVehicle(Card);
    AddVehicle(Card + "X");
    AddDeclaration(Card + "X");
    AddDeclaration(Card);
    EXPECT_TRUE(desk::UpdateIdNumber(Card));
    EXPECT_EQ(Column("SELECT IDNo FROM VehicleRegistration ORDER BY VRId"), Card + "," + Card + "X");
    EXPECT_EQ(Column("SELECT IDNo FROM ItemDeclaration_Master ORDER BY IDId"), Card + "," + Card);
}

TEST_F(UnificationTest, CaseAndTrailingBlanks)
{
    // Also 12 characters long: a difference in case alone is enough for a rewrite.
    AddBlack("a00101015555");
    AddVisit(Card + "  ");
    EXPECT_TRUE(desk::UpdateIdNumber("A00101015555"));
    EXPECT_EQ(Column("SELECT Id FROM BlackListed"), "A00101015555");
    EXPECT_TRUE(desk::UpdateIdNumber(Card));
    // Trailing blanks alone do not make another form, so the row keeps them.
    EXPECT_EQ(Column("SELECT ID FROM RegistrationOut"), Card + "  ");
}

TEST_F(UnificationTest, ThePhotoMovedIsThatOfTheLastTableWithAForm)
{
    AddMaster(Card + "M");
    AddVehicle(Card + "V");
    MakeJpeg(Photo(Card + "M"), Qt::red);
    MakeJpeg(Photo(Card + "V"), Qt::green);
    // Both tables are rewritten, but only one old form is kept for the photo: V from
    // VehicleRegistration, which comes after Master. The photo of M stays where it is.
    EXPECT_TRUE(desk::UpdateIdNumber(Card));
    EXPECT_EQ(Column("SELECT Id FROM Master"), Card);
    EXPECT_EQ(Column("SELECT IDNo FROM VehicleRegistration"), Card);
    EXPECT_TRUE(QFile::exists(Photo(Card + "M")));
    EXPECT_FALSE(QFile::exists(Photo(Card + "V")));
    EXPECT_TRUE(QFile::exists(Photo(Card)));
}

TEST_F(UnificationTest, NothingToDoIsSuccess)
{
    AddMaster(Card);
    AddVisit("900101015555");
    // A photo under an unrelated number shows that no file moves when no form was found.
    MakeJpeg(Photo("900101015555"), Qt::red);
    EXPECT_TRUE(desk::UpdateIdNumber(Card));
    EXPECT_EQ(Column("SELECT Id FROM Master"), Card);
    EXPECT_TRUE(QFile::exists(Photo("900101015555")));
}

// Each Master row holds the name, company and contact typed for its form:
// the key refuses the rewrite, the box says so, and nothing is lost.
TEST_F(UnificationTest, MasterWithBothFormsLosesNeitherRow)
{
    AddMaster(Card, "Short");
    AddMaster(Card + "A", "Long");
    Exec("UPDATE Master SET Company = 'Acme', contact = '012' WHERE Id = ?", {Card + "A"});
    // The visit has no conflict of its own; it must keep the longer form because the refusal ends
    // the whole call.
    AddVisit(Card + "A");
    MakeJpeg(Photo(Card + "A"), Qt::red);
    {
        forms::testing::ScriptedMessageBoxes errors({desk::testing::ErrorBox(
            db::errors::DuplicateKey,
            "Identification number " + Card + " is on record already; " + Card + "A was not changed.")});
        EXPECT_FALSE(desk::UpdateIdNumber(Card));
    }
    // COALESCE is needed because joining a NULL with || makes the whole string NULL; the short row
    // has neither company nor contact and reads "Short::".
    EXPECT_EQ(Column("SELECT Id || ':' || Name || ':' || COALESCE(Company, '') || ':' || COALESCE(contact, '') "
                     "FROM Master ORDER BY Id"),
              Card + ":Short::," + Card + "A:Long:Acme:012");
    EXPECT_EQ(Column("SELECT ID FROM RegistrationOut"), Card + "A");
    EXPECT_TRUE(QFile::exists(Photo(Card + "A")));
    EXPECT_FALSE(QFile::exists(Photo(Card)));
}

// Inside a caller's transaction the refusal spoils nothing: the caller's
// writes still commit, and no photo moves before they have.
TEST_F(UnificationTest, InACallersTransactionThePhotoWaitsForItsCommit)
{
    AddMaster(Card + "A");
    AddVisit(Card + "A");
    MakeJpeg(Photo(Card + "A"), Qt::red);
    QString moved;
    {
        // Never committed, so leaving the block undoes the vehicle row and the rewrite together.
        db::Transaction transaction(DbConnection());
        AddVehicle(Card);
        EXPECT_TRUE(desk::UnifyIdNumberRows(Card, moved));
        EXPECT_EQ(moved, Card + "A");
        // The old form is only reported; moving the file is left to the caller.
        EXPECT_TRUE(QFile::exists(Photo(Card + "A")));
        // Rolled back: the rows and the photo are as they were.
    }
    EXPECT_EQ(Column("SELECT Id FROM Master"), Card + "A");
    EXPECT_TRUE(QFile::exists(Photo(Card + "A")));
    // From here Master holds both forms, so the next call meets the refusal.
    AddMaster(Card, "Short");
    {
        forms::testing::ScriptedMessageBoxes errors({desk::testing::ErrorBox(
            db::errors::DuplicateKey,
            "Identification number " + Card + " is on record already; " + Card + "A was not changed.")});
        db::Transaction transaction(DbConnection());
        AddVehicle(Card);
        // True although the box was shown, and the form reported by the first call is cleared, so
        // the caller has no photo to move.
        EXPECT_TRUE(desk::UnifyIdNumberRows(Card, moved));
        EXPECT_EQ(moved, "");
        transaction.Commit();
    }
    // The caller's own insert survived the refusal.
    EXPECT_EQ(Column("SELECT IDNo FROM VehicleRegistration"), Card);
    EXPECT_EQ(Column("SELECT Id FROM Master ORDER BY Id"), Card + "," + Card + "A");
}

TEST_F(UnificationTest, ABlackListEntryInForceUnderBothFormsKeepsBoth)
{
    AddBlack(Card);
    AddBlack(Card + "A");
    // The longer form has two entries, one with PURGE 'N' and one with 'Y'. Only the 'Y' entry
    // takes the card form, as the card already has an 'N' entry of its own.
    Exec("INSERT INTO BlackListed (Id, PURGE, dateblk, TIMEBLK) VALUES (?, 'Y', '2026-01-04', '08:00:00')",
         {Card + "A"});
    AddVisit(Card + "A");
    EXPECT_TRUE(desk::UpdateIdNumber(Card));
    EXPECT_EQ(Column("SELECT Id || ':' || PURGE FROM BlackListed ORDER BY Id, PURGE"),
              Card + ":N," + Card + ":Y," + Card + "A:N");
    // Unlike a conflict in Master, this one does not stop the other tables from being rewritten.
    EXPECT_EQ(Column("SELECT ID FROM RegistrationOut"), Card);
}

TEST_F(UnificationTest, AFailureChangesNothing)
{
    AddMaster(Card + "A");
    AddVisit(Card + "A");
    AddBlack(Card + "A");
    AddDeclaration(Card + "A");
    AddVehicle(Card + "A");
    MakeJpeg(Photo(Card + "A"), Qt::red);
    // Every statement of the call in turn: begin, five lookups, the 12-character
    // row check of Master and five rewrites, commit.
    for (int n = 1; n <= 13; ++n) {
        forms::testing::ScriptedMessageBoxes errors({desk::testing::InjectedFailureBox()});
        db::testing::FailNthCall fail(n);
        EXPECT_FALSE(desk::UpdateIdNumber(Card)) << n;
        // Checked before the queries below, which are database calls too and could otherwise be
        // the ones to fail. It also ends the loop if the call makes fewer statements than
        // expected.
        ASSERT_TRUE(fail.Fired()) << n;
        EXPECT_EQ(Column("SELECT Id FROM Master"), Card + "A") << n;
        EXPECT_EQ(Column("SELECT IDNo FROM VehicleRegistration"), Card + "A") << n;
        EXPECT_TRUE(QFile::exists(Photo(Card + "A"))) << n;
    }
    // With no failure injected the same rows go through, so the failed rounds left nothing behind
    // that blocks a rewrite.
    EXPECT_TRUE(desk::UpdateIdNumber(Card));
    EXPECT_EQ(Column("SELECT ID FROM RegistrationOut") + Column("SELECT Id FROM BlackListed") +
                  Column("SELECT IDNo FROM ItemDeclaration_Master"),
              Card + Card + Card);
}

} // namespace
