/*
 * Checks the training decision twice over: TrainingNeededFor as a plain function over a table of
 * cases, then the two reads that supply its arguments, against rows inserted by the test.
 */
#include "desk/records/safety_training_records.h"
#include "desk/records/training_need_records.h"
#include "desk/records/visitor_category_records.h"

#include "desk/base/session.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"

namespace desk::testing {
namespace {

using namespace desk::records;

// A fixed day, so that the expiry cases do not depend on the clock.
const QDate Today(2026, 3, 5);

struct NeedCase {
    const char *name;
    bool flag;
    std::optional<QDate> expiry;
    records::TrainingNeed need;
};

class TrainingNeedTest : public ::testing::TestWithParam<NeedCase> {};

TEST_P(TrainingNeedTest, ATrainingCountsThroughItsExpiryDay)
{
    const NeedCase &c = GetParam();
    EXPECT_EQ(records::TrainingNeededFor(c.flag, c.expiry, Today), c.need);
}

// The boundary is the expiry day itself: 5 March 2026 still gives None, 4 March gives Expired.
// NoExpiryDate holds an invalid QDate inside a filled optional, which is not the same as nullopt:
// it is Expired, not Missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrainingNeedTest,
    ::testing::Values(NeedCase{"NotAsked", false, std::nullopt, records::TrainingNeed::None},
                      NeedCase{"NotAskedExpired", false, Today.addDays(-9), records::TrainingNeed::None},
                      NeedCase{"Missing", true, std::nullopt, records::TrainingNeed::Missing},
                      NeedCase{"ExpiresToday", true, Today, records::TrainingNeed::None},
                      NeedCase{"ExpiredYesterday", true, Today.addDays(-1), records::TrainingNeed::Expired},
                      NeedCase{"ExpiresNextYear", true, Today.addYears(1), records::TrainingNeed::None},
                      NeedCase{"NoExpiryDate", true, QDate(), records::TrainingNeed::Expired}),
    [](const auto &p) { return std::string(p.param.name); });

class TrainingRecordsTest : public DeskTest {
protected:
    TrainingRecordsTest() : DeskTest(Start::OpenTables) {}
};

TEST_F(TrainingRecordsTest, TheHighestLineCountsAndTheFlagComesFromTheCategory)
{
    const QString id = QStringLiteral("800101015555");
    SafetyTrainingRow(id, 1, Today.addYears(1)).Insert();
    SafetyTrainingRow(id, 2, Today.addDays(-1)).Insert();
    VisitorCategoryRow(QStringLiteral("CONTRACT"), true).Insert();
    VisitorCategoryRow(QStringLiteral("VISITOR"), false).Insert();

    EXPECT_EQ(records::GetSafetyTrainingExpiry(DbConnection(), id), std::optional<QDate>(Today.addDays(-1)));
    EXPECT_EQ(records::GetSafetyTrainingExpiry(DbConnection(), QStringLiteral("900202026666")), std::nullopt);
    // Asked in lower case on purpose: the row is stored as CONTRACT.
    EXPECT_TRUE(records::GetCategoryTrainingFlag(DbConnection(), QStringLiteral("contract")));
    EXPECT_FALSE(records::GetCategoryTrainingFlag(DbConnection(), QStringLiteral("VISITOR")));
    // A category without a row asks for no training.
    EXPECT_FALSE(records::GetCategoryTrainingFlag(DbConnection(), QStringLiteral("UNKNOWN")));
}

} // namespace
} // namespace desk::testing
