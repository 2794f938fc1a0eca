/*
 * Tests the visitor look-ups on rows that each test inserts itself. IdRuleTest runs one stored and
 * one typed number through four look-ups and compares what they find, with and without the retry.
 * The LookupTest cases cover what a single pair cannot show: the choice among several stored
 * forms, the rows opened for the black list, released listings, the latest visit and the badge
 * lists. The expected values depend on the ordering and collation of the database, so they check
 * the SQL as well as the C++.
 */
#include "desk/records/visitor_lookup_records.h"

#include "desk/records/department_records.h"

#include "desk/base/session.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"

namespace desk::testing {
namespace {

using namespace desk::records;

// The three numbers share their first 12 characters: Card is exactly those, and the long forms add
// four more that differ.
const QString Card = QStringLiteral("800101015555");
const QString LongForm = QStringLiteral("8001010155551234");
const QString OtherLongForm = QStringLiteral("8001010155559999");

// The shared base, so that the plain and the parameterised tests start from the same open tables.
class LookupTest : public DeskTest {
protected:
    LookupTest() : DeskTest(Start::OpenTables) {}
};

// One stored number and one looked-up number, and what each lookup finds.
struct RuleCase {
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char *name;
    // Inserted into Master, Registration, BlackListed and RegistrationOut alike.
    QString stored;
    QString typed;
    // Also the expected answer of the black list and last visit look-ups, which follow the same
    // rule and retry.
    bool visitor; // the Master lookup, with the retry
    // Compared only when a visitor is found.
    bool byRetry;
    bool onSite; // the on-site check, without the retry
};

class IdRuleTest : public LookupTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(IdRuleTest, TheLookupsFindTheNumberAndItsForms)
{
    const RuleCase &c = GetParam();
    MasterRow(c.stored).Insert();
    RegistrationRow(c.stored, QStringLiteral("V01"), QDate(2026, 3, 2), QTime(9, 0)).Insert();
    BlackListedRow(c.stored).Insert();
    RegistrationOutRow(c.stored, QDate(2026, 3, 1), QDate(2026, 3, 1)).Set(QStringLiteral("Purpose"), "Audit").Insert();

    const std::optional<records::KnownVisitor> visitor = records::FindVisitor(DbConnection(), c.typed);
    ASSERT_EQ(visitor.has_value(), c.visitor);
    if (visitor) {
        EXPECT_EQ(visitor->id, c.stored);
        EXPECT_EQ(visitor->foundByRetry, c.byRetry);
    }
    EXPECT_EQ(records::IsBlackListed(DbConnection(), c.typed), c.visitor);
    const std::optional<records::LastVisit> last = records::LastFinishedVisit(DbConnection(), c.typed);
    EXPECT_EQ(last.has_value(), c.visitor);
    EXPECT_EQ(records::BadgeOnSite(DbConnection(), c.typed),
              c.onSite ? std::optional(QStringLiteral("V01")) : std::nullopt);
}

// LongerTypedForm is the one case that needs the retry: the 16 characters match nothing, their
// first 12 match Card, and the on-site check, which has no retry, finds nobody. In TwoLongForms
// the retry asks for exactly Card, which is not stored, so one long form never finds another.
INSTANTIATE_TEST_SUITE_P(Cases, IdRuleTest,
                         ::testing::Values(RuleCase{"Same", Card, Card, true, false, true},
                                           RuleCase{"LongerStoredForm", LongForm, Card, true, false, true},
                                           RuleCase{"LongerTypedForm", Card, LongForm, true, true, false},
                                           RuleCase{"OtherCase", QStringLiteral("a00101015555"),
                                                    QStringLiteral("A00101015555"), true, false, true},
                                           RuleCase{"ShorterTyped", Card, Card.left(11), false, false, false},
                                           RuleCase{"TwoLongForms", LongForm, OtherLongForm, false, false, false}),
                         [](const auto &p) { return std::string(p.param.name); });

TEST_F(LookupTest, TheVisitorStoredUnderTheNumberItselfComesFirst)
{
    // The longer form goes in first, so the order of insertion cannot be what puts Card ahead.
    MasterRow(LongForm, QStringLiteral("Long")).Insert();
    MasterRow(Card, QStringLiteral("Card")).Insert();
    const std::optional<records::KnownVisitor> visitor = records::FindVisitor(DbConnection(), Card);
    ASSERT_TRUE(visitor);
    EXPECT_EQ(visitor->name, QStringLiteral("Card"));
}

// Several stored forms of one card: the row each look-up of Master takes.
TEST_F(LookupTest, TheRuleChoosesAmongTheStoredForms)
{
    // In the case of the shorter form, Card + "9" has 13 characters and beats the 16 of LongForm,
    // although LongForm sorts lower as text. Where found and checkInRow differ, only the retry
    // reached the row, and a check-in would add a new one.
    struct Case {
        const char *name;
        QStringList stored;
        QString typed;
        QString found;      // FindVisitor, with the retry ("" for none)
        QString checkInRow; // FindVisitorId, without it
    } cases[] = {
        {"exact", {Card}, Card, Card, Card},
        {"a longer form of a 12-character number", {LongForm}, Card, LongForm, LongForm},
        {"a 16-character number by its first 12 on the retry only", {Card}, LongForm, Card, ""},
        {"the full number before its first 12", {Card, LongForm}, LongForm, LongForm, LongForm},
        {"the shorter form first, whatever its text", {LongForm, Card + "9"}, Card, Card + "9", Card + "9"},
        {"then the lower", {OtherLongForm, LongForm}, Card, LongForm, LongForm},
        {"any letter case", {"S1234567a"}, "s1234567A", "S1234567a", "S1234567a"},
        {"a shorter number is not a prefix", {Card}, Card.left(11), "", ""},
        {"another 16-character number of the same card", {LongForm}, Card + "WXYZ", "", ""},
    };
    for (const Case &c : cases) {
        // All cases share one database, so rows left by the case before would change which form is
        // chosen.
        DbConnection().Execute("DELETE FROM Master");
        for (const QString &id : c.stored)
            MasterRow(id).Insert();
        const std::optional<records::KnownVisitor> visitor = records::FindVisitor(DbConnection(), c.typed);
        // A null QString equals an empty one, so "" in the table stands for nothing found.
        EXPECT_EQ(visitor ? visitor->id : QString(), c.found) << c.name;
        EXPECT_EQ(records::FindVisitorId(DbConnection(), c.typed).value_or(QString()), c.checkInRow) << c.name;
    }
}

TEST_F(LookupTest, TheBlackListReadsTheVisitorRowsOfANumberOrOfItsFirst12)
{
    // Inserted out of order, so the expected lists also prove the sorting by Id.
    for (const QString &id : {LongForm, Card, OtherLongForm, QStringLiteral("a00101015555")})
        MasterRow(id).Insert();
    struct Case {
        const char *name;
        QString number;
        bool withPrefix;
        QStringList ids;
    } cases[] = {
        {"exactly", Card, false, {Card}},
        {"in any letter case", "A00101015555", false, {"a00101015555"}},
        {"every form of a card number, by Id", Card, true, {Card, LongForm, OtherLongForm}},
        {"every form of a longer number's card", LongForm, true, {Card, LongForm, OtherLongForm}},
        {"a shorter number exactly", Card.left(11), true, {}},
    };
    db::Recordset rs;
    for (const Case &c : cases) {
        // The same recordset serves every case; from the second on it is still open, and
        // OpenVisitorRows has to close it first.
        records::OpenVisitorRows(rs, DbConnection(), c.number, c.withPrefix);
        QStringList ids;
        for (; !rs.Eof(); rs.MoveNext())
            ids << rs.Field(QStringLiteral("Id")).ToString();
        EXPECT_EQ(ids, c.ids) << c.name;
        EXPECT_EQ(rs.FieldCount(), 4) << c.name; // every column
    }
}

TEST_F(LookupTest, AReleasedListingIsNoListing)
{
    // The look-up asks for PURGE = 'N', so this entry is passed over although its number matches.
    BlackListedRow(Card).Set(QStringLiteral("PURGE"), QStringLiteral("Y")).Insert();
    EXPECT_FALSE(records::IsBlackListed(DbConnection(), Card));
}

TEST_F(LookupTest, TheLastVisitIsTheLatestCheckOutWithItsNulls)
{
    RegistrationOutRow(Card, QDate(2026, 1, 5), QDate(2026, 1, 5)).Set(QStringLiteral("Purpose"), "Old").Insert();
    // The latest check-out is inserted between the two others, so taking the first or the last row
    // inserted would fail the test.
    RegistrationOutRow(Card, QDate(2026, 2, 9), QDate(2026, 2, 10))
        .Set(QStringLiteral("Purpose"), "New")
        .Set(QStringLiteral("Dept"), "ENG")
        .Insert();
    RegistrationOutRow(Card, QDate(2026, 2, 1), QDate(2026, 2, 1)).Set(QStringLiteral("Purpose"), "Middle").Insert();
    const std::optional<records::LastVisit> last = records::LastFinishedVisit(DbConnection(), Card);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->purpose.ToString(), QStringLiteral("New"));
    EXPECT_EQ(last->department.ToString(), QStringLiteral("ENG"));
    // Cat was not set on that row, and it has to come back as Null rather than as an empty text.
    EXPECT_TRUE(last->category.IsNull());
}

TEST_F(LookupTest, TheBadgeListsFollowTheVisitsOnSite)
{
    // Out of order on purpose: the lists below have to come back sorted by code.
    for (const char *badge : {"V03", "V01", "V02"})
        BadgeRow(QLatin1String(badge), QStringLiteral("Visitor")).Insert();
    RegistrationRow(Card, QStringLiteral("V02"), QDate(2026, 3, 2), QTime(9, 0)).Insert();
    // A vehicle inside holds its badge; one that has left holds none.
    for (const char *badge : {"V04", "V05"})
        BadgeRow(QLatin1String(badge), QStringLiteral("Vehicle")).Insert();
    // Without a Date_Out this vehicle counts as inside, so V04 is not free.
    VehicleRegistrationRow(QStringLiteral("900202026666"))
        .Set("BadgeNo", "V04")
        .Set("Date_In", QDate(2026, 3, 2))
        .Insert();
    // The exit date releases V05, which must then be listed as free.
    VehicleRegistrationRow(QStringLiteral("900303037777"))
        .Set("BadgeNo", "V05")
        .Set("Date_In", QDate(2026, 3, 1))
        .Set("Date_Out", QDate(2026, 3, 1))
        .Insert();
    for (const char *code : {"STO", "ADM"})
        DepartmentRow(QLatin1String(code)).Insert();

    // Of the five badges, V02 is worn by the visitor and V04 held by the vehicle inside, which
    // leaves three.
    EXPECT_EQ(records::FreeBadges(DbConnection()), (QStringList{"V01", "V03", "V05"}));
    EXPECT_EQ(records::AllBadges(DbConnection()), (QStringList{"V01", "V02", "V03", "V04", "V05"}));
    // V04 is missing here because only visits are read, not vehicles.
    EXPECT_EQ(records::WornBadges(DbConnection()), (QStringList{"V02"}));
    EXPECT_EQ(records::DepartmentCodes(DbConnection()), (QStringList{"ADM", "STO"}));
}

} // namespace
} // namespace desk::testing
