/*
 * Runs the search against three visitors on site and one known only in Master, so that results
 * drawn from Master alone would show up as failures. SetUp stores the rows before each test, and
 * the tests then check the offered lists and the Id that a value leads to.
 */
#include "desk/records/visitor_search_records.h"

#include "desk/base/session.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"

namespace desk::testing {
namespace {

using namespace desk::records;

class SearchTest : public DeskTest {
protected:
    SearchTest() : DeskTest(Start::OpenTables) {}
    void SetUp() override
    {
        // The base set-up goes first, because the inserts below need the opened tables.
        DeskTest::SetUp();
        OnSite(QStringLiteral("800101015555"), QStringLiteral("Zed Tan"), QStringLiteral("Acme"),
               QStringLiteral("V01"));
        OnSite(QStringLiteral("900202026666"), QStringLiteral("Amy Lee"), QStringLiteral("Zenith"),
               QStringLiteral("V02"));
        // Shares the name Amy Lee with the visitor before, so only the Id inside an entry tells
        // them apart; its own Id has 16 characters.
        OnSite(QStringLiteral("7003030377771234"), QStringLiteral("Amy Lee"), QStringLiteral("Bolt"),
               QStringLiteral("V03"));
        // Known, not on site.
        MasterRow(QStringLiteral("600404048888"), QStringLiteral("Out Side")).Insert();
    }
    void OnSite(const QString &id, const QString &name, const QString &company, const QString &badge)
    {
        // The name and company searches join the two tables on Id, so a visitor needs a row in
        // each under the same number.
        MasterRow(id, name).Set(QStringLiteral("Company"), company).Insert();
        RegistrationRow(id, badge, QDate(2026, 3, 5), QTime(9, 0)).Insert();
    }
    std::optional<QString> Find(records::SearchKey key, const char *value)
    {
        return FindOnSite(DbConnection(), key, QLatin1String(value));
    }
};

TEST_F(SearchTest, TheListsOfferTheVisitorsOnSite)
{
    // Ids sort as text, so the 16-character number comes first because of its leading 7.
    EXPECT_EQ(records::SearchList(DbConnection(), records::SearchKey::IdNumber),
              (QStringList{"7003030377771234", "800101015555", "900202026666"}));
    EXPECT_EQ(records::SearchList(DbConnection(), records::SearchKey::Company),
              (QStringList{"Acme(800101015555)", "Bolt(7003030377771234)", "Zenith(900202026666)"}));
    // Only the third entry is checked: the two Amy Lee rows tie in name order, and the query sets
    // no order between them.
    EXPECT_EQ(records::SearchList(DbConnection(), records::SearchKey::Name).value(2), "Zed Tan(800101015555)");
}

TEST_F(SearchTest, AValueFindsTheFirstVisitOnSite)
{
    EXPECT_EQ(Find(records::SearchKey::Name, "Amy Lee(900202026666)"), "900202026666");
    // Matches "Zed Tan", so the comparison ignores letter case.
    EXPECT_EQ(Find(records::SearchKey::Name, "zed tan"), "800101015555");
    EXPECT_EQ(Find(records::SearchKey::Company, "Zenith"), "900202026666");
    EXPECT_EQ(Find(records::SearchKey::IdNumber, " 800101015555 "), "800101015555");
    EXPECT_EQ(Find(records::SearchKey::IdNumber, "7003030377771234"), "7003030377771234");
    // No visit has all 16 characters, so the second statement finds the first twelve.
    EXPECT_EQ(Find(records::SearchKey::IdNumber, "8001010155559999"), "800101015555");
    EXPECT_EQ(Find(records::SearchKey::IdNumber, "600404048888"), std::nullopt);
    EXPECT_EQ(Find(records::SearchKey::Name, "Out Side"), std::nullopt);
    // The Id belongs to Out Side, so name and number do not form an entry of any visitor.
    EXPECT_EQ(Find(records::SearchKey::Name, "Amy Lee(600404048888)"), std::nullopt);
}

} // namespace
} // namespace desk::testing
