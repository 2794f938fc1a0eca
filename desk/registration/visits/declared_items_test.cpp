/*
 * Checks how the item lines held at the desk are written to a visitor's declaration, and how items
 * still inside are found again. The tests put declarations and lines straight into the tables,
 * build the held lines, save them with the visit and read back what is stored. A held line carries
 * the declaration it came from, or 0 when it is new. Lines of an earlier declaration are changed
 * in place, while the open one is made to match what is held.
 */
#include "desk/records/declaration_records.h"
#include "desk/records/declared_item_records.h"

#include "desk/registration/registration_test_support.h"

#include "desk/base/session.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"
#include "desk/testing/snapshot.h"
#include "platform/core/testing/error_of.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"

namespace desk::testing {
namespace {

using namespace desk::records;

const QString Card = QStringLiteral("800101015555");

class ItemsTest : public DeskTest {
protected:
    ItemsTest() : DeskTest(Start::OpenTables) {}

    // With out set, the declaration is closed and is no longer found as the visitor's open one.
    qint64 Declaration(bool out)
    {
        ItemDeclarationMasterRow(Card, out).Insert();
        // Takes the highest ID as that of the row just inserted, which holds while IDs rise and
        // nobody else inserts.
        return DbConnection().ExecuteScalar(QStringLiteral("SELECT MAX(IDId) FROM ItemDeclaration_Master")).ToLong();
    }
    void AddLine(qint64 declaration, int line, const QString &description, bool inside = true)
    {
        Row row = ItemDeclarationDetailsRow(declaration, line).Set(QStringLiteral("Description"), description);
        // A date out marks the line as taken out; without one it counts as still inside.
        if (!inside)
            row.Set(QStringLiteral("ItemDateOut"), QDate(2026, 1, 6));
        row.Insert();
    }
    // "declaration/line description" of every stored line.
    QStringList Lines()
    {
        QStringList lines;
        for (const QString &row : TableContents({"ItemDeclaration_Details"})) {
            // A row reads "ItemDeclaration_Details: 7 | 1 | Laptop". Two places past the colon the
            // values start, and the result is "7/1 Laptop". A description holding " | " would be
            // cut short.
            const QStringList v = row.mid(row.indexOf(u':') + 2).split(QStringLiteral(" | "));
            lines << v[0] + u'/' + v[1] + u' ' + v[2];
        }
        return lines;
    }
};

TEST_F(ItemsTest, TheVisitsDeclarationHoldsExactlyItsHeldLinesRenumbered)
{
    const qint64 earlier = Declaration(true);
    AddLine(earlier, 4, "Left before");
    const qint64 open = Declaration(false);
    for (int line : {1, 2, 3})
        AddLine(open, line, QStringLiteral("Line %1").arg(line));
    // The guard removed line 2, changed the earlier line and added one.
    db::Recordset held;
    MakeHeldLines(held, {{double(open), 1, "Line 1"},
                         {double(earlier), 4, "Left, renamed"},
                         {double(open), 3, "Line 3"},
                         {0, 9, "New"}});
    records::SaveItemDeclaration(DbConnection(), held, Visit(Card, "V01"));
    EXPECT_EQ(Lines(),
              (QStringList{QStringLiteral("%1/4 Left, renamed").arg(earlier), QStringLiteral("%1/1 Line 1").arg(open),
                           QStringLiteral("%1/2 Line 3").arg(open), QStringLiteral("%1/3 New").arg(open)}));
}

TEST_F(ItemsTest, WithoutAnOpenDeclarationTheVisitGetsOne)
{
    db::Recordset held;
    MakeHeldLines(held, {{0, 1, "Laptop"}, {0, 2, "Camera"}});
    records::SaveItemDeclaration(DbConnection(), held, Visit(Card, "V01"));
    // Asserted before use, as the expected lines below are built from its value.
    const std::optional<qint32> open = records::FindOpenItemDeclaration(DbConnection(), Card);
    ASSERT_TRUE(open);
    EXPECT_EQ(Lines(),
              (QStringList{QStringLiteral("%1/1 Laptop").arg(*open), QStringLiteral("%1/2 Camera").arg(*open)}));
    EXPECT_EQ(DbConnection().ExecuteScalar(QStringLiteral("SELECT KeyedByIn FROM ItemDeclaration_Master")).ToString(),
              "ADMIN");
}

TEST_F(ItemsTest, NoHeldLineRemovesTheOpenDeclaration)
{
    const qint64 open = Declaration(false);
    AddLine(open, 1, "Laptop");
    db::Recordset held;
    // An empty set of held lines is an order to remove: both the lines and the declaration itself
    // go.
    MakeHeldLines(held, {});
    records::SaveItemDeclaration(DbConnection(), held, Visit(Card, "V01"));
    EXPECT_FALSE(records::FindOpenItemDeclaration(DbConnection(), Card));
    EXPECT_EQ(Lines(), QStringList());
}

TEST_F(ItemsTest, AnEarlierLineNoLongerStoredStopsTheWholeSave)
{
    // Another desk let the earlier line out and removed it meanwhile.
    const qint64 earlier = Declaration(true);
    db::Recordset held;
    // The new line stands before the missing one, so work may already be done when the save fails.
    // None of it may stay: no line, and no open declaration made for it.
    MakeHeldLines(held, {{0, 1, "New"}, {double(earlier), 4, "Gone"}});
    EXPECT_EQ(core::testing::ErrorOf([&] { records::SaveItemDeclaration(DbConnection(), held, Visit(Card, "V01")); }),
              db::errors::RowChanged);
    EXPECT_EQ(Lines(), QStringList());
    EXPECT_FALSE(records::FindOpenItemDeclaration(DbConnection(), Card));
}

TEST_F(ItemsTest, LinesStillInsideComeFromEveryDeclaration)
{
    const qint64 earlier = Declaration(true);
    AddLine(earlier, 1, "Inside");
    // Has a date out, so of the three lines only two count as inside.
    AddLine(earlier, 2, "Gone", false);
    const qint64 open = Declaration(false);
    AddLine(open, 1, "Also inside");

    db::Recordset lines;
    records::LoadLinesStillInside(DbConnection(), Card, lines);
    EXPECT_EQ(lines.RecordCount(), 2);
    EXPECT_TRUE(records::HasItemsNotTakenOut(DbConnection(), Card));
    EXPECT_EQ(records::FindOpenItemDeclaration(DbConnection(), Card), std::optional<qint32>(qint32(open)));

    db::Recordset copy;
    records::CopyLines(lines, copy);
    // The source is closed before the copy is read, to show that the copy holds its own rows.
    lines.Close();
    EXPECT_EQ(copy.RecordCount(), 2);
    EXPECT_EQ(copy.Field(QStringLiteral("Description")).ToString(), "Inside");
}

TEST_F(ItemsTest, AVisitorWhoseItemsAllLeftHasNothingInside)
{
    AddLine(Declaration(true), 1, "Gone", false);
    EXPECT_FALSE(records::HasItemsNotTakenOut(DbConnection(), Card));
    EXPECT_FALSE(records::FindOpenItemDeclaration(DbConnection(), Card));
}

} // namespace
} // namespace desk::testing
