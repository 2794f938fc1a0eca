#include "desk/records/visitor_lookup_records.h"

#include "desk/records/department_records.h"

#include "desk/base/session.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"

namespace desk::testing {
namespace {

using namespace desk::records;

const QString Card = QStringLiteral("800101015555");
const QString LongForm = QStringLiteral("8001010155551234");
const QString OtherLongForm = QStringLiteral("8001010155559999");

class LookupTest : public DeskTest {
protected:
    LookupTest() : DeskTest(Start::OpenTables) {}
};

// One stored number and one looked-up number, and what each lookup finds.
struct RuleCase {
    const char *name;
    QString stored;
    QString typed;
    bool visitor; // the Master lookup, with the retry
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
    MasterRow(LongForm, QStringLiteral("Long")).Insert();
    MasterRow(Card, QStringLiteral("Card")).Insert();
    const std::optional<records::KnownVisitor> visitor = records::FindVisitor(DbConnection(), Card);
    ASSERT_TRUE(visitor);
    EXPECT_EQ(visitor->name, QStringLiteral("Card"));
}

TEST_F(LookupTest, AReleasedListingIsNoListing)
{
    BlackListedRow(Card).Set(QStringLiteral("PURGE"), QStringLiteral("Y")).Insert();
    EXPECT_FALSE(records::IsBlackListed(DbConnection(), Card));
}

TEST_F(LookupTest, TheLastVisitIsTheLatestCheckOutWithItsNulls)
{
    RegistrationOutRow(Card, QDate(2026, 1, 5), QDate(2026, 1, 5)).Set(QStringLiteral("Purpose"), "Old").Insert();
    RegistrationOutRow(Card, QDate(2026, 2, 9), QDate(2026, 2, 10))
        .Set(QStringLiteral("Purpose"), "New")
        .Set(QStringLiteral("Dept"), "ENG")
        .Insert();
    RegistrationOutRow(Card, QDate(2026, 2, 1), QDate(2026, 2, 1)).Set(QStringLiteral("Purpose"), "Middle").Insert();
    const std::optional<records::LastVisit> last = records::LastFinishedVisit(DbConnection(), Card);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->purpose.toString(), QStringLiteral("New"));
    EXPECT_EQ(last->department.toString(), QStringLiteral("ENG"));
    EXPECT_TRUE(last->category.isNull());
}

TEST_F(LookupTest, TheBadgeListsFollowTheVisitsOnSite)
{
    for (const char *badge : {"V03", "V01", "V02"})
        BadgeRow(QLatin1String(badge), QStringLiteral("Visitor")).Insert();
    RegistrationRow(Card, QStringLiteral("V02"), QDate(2026, 3, 2), QTime(9, 0)).Insert();
    // A vehicle inside holds its badge; one that has left holds none.
    for (const char *badge : {"V04", "V05"})
        BadgeRow(QLatin1String(badge), QStringLiteral("Vehicle")).Insert();
    VehicleRegistrationRow(QStringLiteral("900202026666"))
        .Set("BadgeNo", "V04")
        .Set("Date_In", QDate(2026, 3, 2))
        .Insert();
    VehicleRegistrationRow(QStringLiteral("900303037777"))
        .Set("BadgeNo", "V05")
        .Set("Date_In", QDate(2026, 3, 1))
        .Set("Date_Out", QDate(2026, 3, 1))
        .Insert();
    for (const char *code : {"STO", "ADM"})
        DepartmentRow(QLatin1String(code)).Insert();

    EXPECT_EQ(records::FreeBadges(DbConnection()), (QStringList{"V01", "V03", "V05"}));
    EXPECT_EQ(records::AllBadges(DbConnection()), (QStringList{"V01", "V02", "V03", "V04", "V05"}));
    EXPECT_EQ(records::WornBadges(DbConnection()), (QStringList{"V02"}));
    EXPECT_EQ(records::DepartmentCodes(DbConnection()), (QStringList{"ADM", "STO"}));
}

} // namespace
} // namespace desk::testing
