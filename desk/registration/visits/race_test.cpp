// Two desks on one database, saving at the same moment: one badge goes to
// exactly one visitor, and one visitor is checked in once.

#include "desk/records/visit_save_records.h"

#include "desk/registration/registration_test_support.h"

#include "desk/base/session.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"
#include "platform/core/runtime_error.h"
#include "platform/db/connection.h"

#include <barrier>
#include <thread>

namespace desk::testing {
namespace {

using namespace desk::records;

// Starts two check-ins at once against the same database and checks that exactly one is stored.
// Race gives each visit a thread and a connection, holds the threads at a barrier until all are
// connected, and returns the outcomes in the order of the visits. The tests then count the
// winners, check the reason the loser was given and count the rows themselves. Ten rounds are run,
// because a single one might not make the two saves overlap.
class RaceTest : public DeskTest {
protected:
    RaceTest() : DeskTest(Start::OpenTables) {}

    // Each desk's check-in on a connection of its own, both let go at once.
    std::vector<records::SaveResult> Race(const std::vector<records::VisitValues> &visits)
    {
        // Read before the threads start, so that they share the text of the connection and not the
        // connection itself.
        const QString link = DbConnection().ConnectionString();
        // Sized in advance, so each thread writes to its own element, nothing is moved meanwhile
        // and no lock is needed.
        std::vector<records::SaveResult> results(visits.size());
        std::vector<QString> errors(visits.size());
        std::barrier start(std::ptrdiff_t(visits.size()));
        std::vector<std::thread> desks;
        for (size_t i = 0; i < visits.size(); ++i) {
            // The index is captured by value because the loop goes on changing it. The rest can be
            // captured by reference, since all threads are joined before Race returns.
            desks.emplace_back([&, i] {
                db::Connection desk;
                try {
                    desk.Open(link);
                    // Waiting after Open keeps the time taken to connect from spreading the saves
                    // apart.
                    start.arrive_and_wait();
                    results[i] = records::SaveCheckIn(desk, {visits[i], 0, nullptr});
                } catch (const core::RuntimeError &e) {
                    // An exception leaving a thread's function would end the program, so its text
                    // is kept and checked after the join.
                    errors[i] = e.Description();
                }
            });
        }
        for (std::thread &desk : desks)
            desk.join();
        for (const QString &e : errors)
            EXPECT_EQ(e, QString());
        return results;
    }

    long Count(const QString &sql, const db::Params &params = {})
    {
        return long(DbConnection().ExecuteScalar(sql, params).ToLong());
    }
};

int Saved(const std::vector<records::SaveResult> &results)
{
    return int(std::count_if(results.begin(), results.end(),
                             [](const records::SaveResult &r) { return r.outcome == records::SaveOutcome::Saved; }));
}

TEST_F(RaceTest, OneBadgeGoesToExactlyOneVisitor)
{
    for (int round = 0; round < 10; ++round) {
        // Rows stay from round to round, so badge and visitors are new each time. Round 3 has
        // badge R3 and the numbers 700000000003 and 800000000003.
        const QString badge = QStringLiteral("R%1").arg(round);
        const std::vector<records::SaveResult> results = Race(
            {Visit(QStringLiteral("7%1").arg(round, 11, 10, QChar(u'0')), badge),
             Visit(QStringLiteral("8%1").arg(round, 11, 10, QChar(u'0')), badge)});
        EXPECT_EQ(Saved(results), 1) << "round " << round;
        for (const records::SaveResult &r : results)
            if (r.outcome != records::SaveOutcome::Saved) {
                // Losing the race must come back as an ordinary outcome, not as a database error.
                EXPECT_EQ(r.outcome, records::SaveOutcome::BadgeInUse) << "round " << round;
            }
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Registration WHERE Badge = ?"), {badge}), 1);
    }
}

TEST_F(RaceTest, OneVisitorIsCheckedInOnce)
{
    for (int round = 0; round < 10; ++round) {
        // Round 3 gives 900000000003 for one desk and 9000000000031234 for the other. Their badges
        // differ, A3 and B3, so a refusal can come only from the visitor.
        const QString id = QStringLiteral("9%1").arg(round, 11, 10, QChar(u'0'));
        // The second desk typed the card's longer form of the same number.
        const std::vector<records::SaveResult> results = Race(
            {Visit(id, QStringLiteral("A%1").arg(round)), Visit(id + "1234", QStringLiteral("B%1").arg(round))});
        EXPECT_EQ(Saved(results), 1) << "round " << round;
        for (const records::SaveResult &r : results)
            if (r.outcome != records::SaveOutcome::Saved) {
                EXPECT_EQ(r.outcome, records::SaveOutcome::VisitorOnSite) << "round " << round;
            }
        // Comparing the first 12 characters counts the visit whichever desk won, and would also
        // count a second one stored under the longer form.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM Registration WHERE {first12(Id)} = {first12(?)}"), {id}),
                  1);
    }
}

} // namespace
} // namespace desk::testing
