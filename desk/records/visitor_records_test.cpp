/*
 * Checks which Master row each free function touches or finds when the number is stored exactly,
 * in another letter case or in a longer form, and how the pick list is ordered and cut. The write
 * cases refill the table through Store, run one write and compare the whole table, so a stray
 * insert or a change to a neighbouring row fails as well. Expected rows are written as columns
 * joined by "|", with "-" for Null.
 */
#include "desk/records/visitor_records.h"

#include "desk/base/session.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"
#include "platform/db/connection.h"

#include <functional>

namespace desk::testing {
namespace {

using namespace desk::records;

// LongForm is these twelve characters plus "1234", so any function that cut a number to twelve
// characters would mix the two up.
const QString Card = QStringLiteral("800101015555");
const QString LongForm = QStringLiteral("8001010155551234");
// Lower and Upper differ only in the case of the first letter, so they name one row while showing
// which spelling is stored.
const QString Lower = QStringLiteral("a00101015555");
const QString Upper = QStringLiteral("A00101015555");

class VisitorRecordsTest : public DeskTest {
protected:
    VisitorRecordsTest() : DeskTest(Start::OpenTables) {}

    // Clears Master first, so nothing is left from the case before; an empty list leaves the table
    // empty. Company and contact are not set and appear as "-" in the expected rows.
    static void Store(const QStringList &ids)
    {
        DbConnection().Execute(QStringLiteral("DELETE FROM Master"));
        for (const QString &id : ids)
            MasterRow(id, QStringLiteral("Old")).Insert();
    }
};

Visitor Ali(const QString &id) { return {id, QStringLiteral("Ali"), QStringLiteral("Acme"), QStringLiteral("0123")}; }

TEST_F(VisitorRecordsTest, EachWriteTakesItsRowAsTheNumberNamesIt)
{
    struct Case {
        const char *name;
        QStringList stored;
        std::function<bool()> write; // UpdateVisitor's answer; true for the others
        // The whole table afterwards, in Id order and not in the order of insertion.
        QStringList master;
    } cases[] = {
        {"an update rewrites the row under the number",
         {Card},
         [] { return UpdateVisitor(DbConnection(), Ali(Card)); },
         {Card + "|Ali|Acme|0123"}},
        {"and keeps its letter case",
         {Lower},
         [] { return UpdateVisitor(DbConnection(), Ali(Upper)); },
         {Lower + "|Ali|Acme|0123"}},
        {"but leaves a longer form alone",
         {LongForm},
         [] { return !UpdateVisitor(DbConnection(), Ali(Card)); },
         {LongForm + "|Old|-|-"}},
        {"a renumbering gives the row found the visitor's number",
         {LongForm},
         [] {
             // The row is found by its 16-character Id and ends up under the 12-character one,
             // with no second row.
             RenumberVisitor(DbConnection(), LongForm, Ali(Card));
             return true;
         },
         {Card + "|Ali|Acme|0123"}},
        {"and the letter case typed",
         {Lower},
         [] {
             // Here Id is among the columns set, so the typed case replaces the stored one, unlike
             // in the UpdateVisitor case above.
             RenumberVisitor(DbConnection(), Lower, Ali(Upper));
             return true;
         },
         {Upper + "|Ali|Acme|0123"}},
        {"a write rewrites the row under the number",
         {Card, LongForm},
         [] {
             WriteVisitor(DbConnection(), Ali(Card));
             return true;
         },
         {Card + "|Ali|Acme|0123", LongForm + "|Old|-|-"}},
        {"or adds one beside a longer form",
         {LongForm},
         [] {
             // The update matches no row, since LongForm is not equal to Card, so WriteVisitor
             // goes on to insert and two rows remain.
             WriteVisitor(DbConnection(), Ali(Card));
             return true;
         },
         {Card + "|Ali|Acme|0123", LongForm + "|Old|-|-"}},
        {"an added row keeps the texts as given",
         {},
         [] {
             // The empty company must come back as "||" and not "|-|": it is stored as empty text,
             // not as Null, and the outer spaces stay.
             AddVisitor(DbConnection(), {Card, QStringLiteral(" Ali "), QStringLiteral(""), QStringLiteral("0123 ")});
             return true;
         },
         {Card + "| Ali ||0123 "}},
    };
    for (const Case &c : cases) {
        Store(c.stored);
        EXPECT_TRUE(c.write()) << c.name;
        EXPECT_EQ(TableRows(QStringLiteral("Master"), QStringLiteral("Id")), c.master) << c.name;
    }
}

TEST_F(VisitorRecordsTest, TheExactReadsFindTheNumberInAnyLetterCaseButNoOtherForm)
{
    Store({Card, Lower});
    // Only Card gets a company, and no row gets a contact, so the checks at the end see both a
    // filled and a Null column.
    DbConnection().Execute(QStringLiteral("UPDATE Master SET Company = 'Acme' WHERE Id = ?"), {Card});
    struct Case {
        const char *name;
        QString id;
        // Braces give a null QString, which selects HasVisitor's statement without the exclusion.
        QString except;
        bool has;
        QString stored; // the Id StoredVisitor reads, "" for none
    } cases[] = {
        {"the number", Card, {}, true, Card},
        {"in another letter case", Upper, {}, true, Lower},
        {"not a longer form", LongForm, {}, false, ""},
        {"not a shorter one", Card.left(11), {}, false, ""},
        {"a row that is not the one excepted", Card, LongForm, true, Card},
        {"the excepted row in another letter case", Upper, Lower, false, Lower},
    };
    for (const Case &c : cases) {
        // In the last case Upper finds the row stored as Lower, but except names that same row, so
        // HasVisitor says false while StoredVisitor still reads it.
        EXPECT_EQ(HasVisitor(DbConnection(), c.id, c.except), c.has) << c.name;
        const std::optional<Visitor> stored = StoredVisitor(DbConnection(), c.id);
        // A missing row becomes a null QString, which Qt compares equal to "".
        EXPECT_EQ(stored ? stored->id : QString(), c.stored) << c.name;
    }
    const std::optional<Visitor> stored = StoredVisitor(DbConnection(), Card);
    // Ends the test here if there is no row, before the optional is dereferenced below.
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, QStringLiteral("Old"));
    EXPECT_EQ(stored->company, QStringLiteral("Acme"));
    EXPECT_EQ(stored->contact, QString()); // Null
}

TEST_F(VisitorRecordsTest, TheIdsAreTheFirstVisitorsTrimmedInOrder)
{
    // Stored out of order and with one trailing space, so both the sorting and the trimming show
    // in the result.
    Store({LongForm, QStringLiteral("900101015555 "), Card});
    EXPECT_EQ(VisitorIds(DbConnection(), 10), (QStringList{Card, LongForm, QStringLiteral("900101015555")}));
    // The limit applies after the ordering: Card sorts before LongForm because it is its prefix,
    // and the number starting with 9 is cut off.
    EXPECT_EQ(VisitorIds(DbConnection(), 2), (QStringList{Card, LongForm}));
    Store({});
    EXPECT_EQ(VisitorIds(DbConnection(), 10), QStringList());
}

} // namespace
} // namespace desk::testing
