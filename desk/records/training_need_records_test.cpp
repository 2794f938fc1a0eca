#include "desk/records/training_need_records.h"

#include "desk/base/session.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"

namespace desk::testing {
namespace {

using namespace desk::registration;

const QDate Today(2026, 3, 5);

struct NeedCase {
    const char *name;
    bool flag;
    std::optional<QDate> expiry;
    TrainingNeed need;
};

class TrainingNeedTest : public ::testing::TestWithParam<NeedCase> {};

TEST_P(TrainingNeedTest, ATrainingCountsThroughItsExpiryDay)
{
    const NeedCase &c = GetParam();
    EXPECT_EQ(TrainingNeededFor(c.flag, c.expiry, Today), c.need);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrainingNeedTest,
                         ::testing::Values(NeedCase{"NotAsked", false, std::nullopt, TrainingNeed::None},
                                           NeedCase{"NotAskedExpired", false, Today.addDays(-9), TrainingNeed::None},
                                           NeedCase{"Missing", true, std::nullopt, TrainingNeed::Missing},
                                           NeedCase{"ExpiresToday", true, Today, TrainingNeed::None},
                                           NeedCase{"ExpiredYesterday", true, Today.addDays(-1), TrainingNeed::Expired},
                                           NeedCase{"ExpiresNextYear", true, Today.addYears(1), TrainingNeed::None},
                                           NeedCase{"NoExpiryDate", true, QDate(), TrainingNeed::Expired}),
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

    EXPECT_EQ(GetSafetyTrainingExpiry(DbConnection(), id), std::optional<QDate>(Today.addDays(-1)));
    EXPECT_EQ(GetSafetyTrainingExpiry(DbConnection(), QStringLiteral("900202026666")), std::nullopt);
    EXPECT_TRUE(GetCategoryTrainingFlag(DbConnection(), QStringLiteral("contract")));
    EXPECT_FALSE(GetCategoryTrainingFlag(DbConnection(), QStringLiteral("VISITOR")));
    EXPECT_FALSE(GetCategoryTrainingFlag(DbConnection(), QStringLiteral("UNKNOWN")));
}

} // namespace
} // namespace desk::testing
