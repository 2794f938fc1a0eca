// Two desks listing one visitor at the same moment: exactly one entry in
// force is stored, and the other desk is told it exists.

#include "black_list_records.h"

#include "common/session.h"
#include "core/runtime_error.h"
#include "db/connection.h"
#include "testing/desk_test.h"

#include <barrier>
#include <thread>

namespace desk::testing {
namespace {

using namespace desk::registration;

// Runs the saves against a real connection whose tables the fixture opens, since the rule under
// test needs two sessions meeting in the database.
class BlackListRaceTest : public DeskTest {
protected:
    BlackListRaceTest() : DeskTest(Start::OpenTables) {}
};

// The fixed date, time and company leave only the number and the name to differ between entries;
// released keeps its default, which the tests below use as an entry in force.
BlackEntry Entry(const QString &id, const QString &name)
{
    BlackEntry e;
    e.id = id;
    e.name = name;
    e.company = QStringLiteral("Shady Co");
    e.listed = QDate(2026, 3, 5);
    e.listedAt = QTime(14, 30);
    e.keyedBy = QStringLiteral("GUARD");
    return e;
}

TEST_F(BlackListRaceTest, TwoDesksListingOneNumberStoreOneEntry)
{
    // Each desk thread opens its own connection from this text, so the two saves run in separate
    // sessions instead of sharing DbConnection().
    const QString link = DbConnection().ConnectionString();
    const QString id = QStringLiteral("900303037777");
    constexpr int Desks = 2;
    // Sized before the threads start, so each thread writes only its own element without a lock;
    // both vectors are read after the joins.
    std::vector<BlackSaveOutcome> outcomes(Desks);
    std::vector<QString> errors(Desks);
    std::barrier start(Desks);
    std::vector<std::thread> desks;
    for (int i = 0; i < Desks; ++i) {
        desks.emplace_back([&, i] {
            db::Connection desk;
            // An exception that left the thread function would end the whole process, so its text
            // is kept for the check after the joins.
            try {
                desk.Open(link);
                // Both desks connect before they wait here, so the time to connect does not pull
                // the two saves apart.
                start.arrive_and_wait();
                // The names differ, "Desk 0" and "Desk 1", so a refusal cannot come from equal
                // names.
                outcomes[size_t(i)] = SaveNewEntry(desk, Entry(id, QStringLiteral("Desk %1").arg(i)));
            } catch (const core::RuntimeError &e) {
                errors[size_t(i)] = e.description();
            }
        });
    }
    for (std::thread &desk : desks)
        desk.join();
    for (const QString &e : errors)
        EXPECT_EQ(e, QString());
    // Which desk wins is left open; only the pair of outcomes is fixed.
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), BlackSaveOutcome::Saved), 1);
    EXPECT_EQ(std::count(outcomes.begin(), outcomes.end(), BlackSaveOutcome::AlreadyListed), 1);
    EXPECT_EQ(
        DbConnection().ExecuteScalar(QStringLiteral("SELECT count(*) FROM BlackListed WHERE PURGE = 'N'")).toLong(), 1);
    EXPECT_EQ(DbConnection().ExecuteScalar(QStringLiteral("SELECT count(*) FROM Master")).toLong(), 1);
}

// A released entry does not count: the visitor can be listed again beside it.
TEST_F(BlackListRaceTest, AReleasedEntryLeavesRoomForANewOne)
{
    BlackEntry released = Entry(QStringLiteral("A1"), QStringLiteral("Ali"));
    released.released = true;
    EXPECT_EQ(SaveNewEntry(DbConnection(), released), BlackSaveOutcome::Saved);
    EXPECT_EQ(SaveNewEntry(DbConnection(), Entry(QStringLiteral("A1"), QStringLiteral("Ali"))),
              BlackSaveOutcome::Saved);
    // The second save left an entry in force for "A1"; "a1" must meet it, so letter case does not
    // make another visitor.
    EXPECT_EQ(SaveNewEntry(DbConnection(), Entry(QStringLiteral("a1"), QStringLiteral("Ali"))),
              BlackSaveOutcome::AlreadyListed);
    // The released entry and the one in force; the refused save added no row.
    EXPECT_EQ(DbConnection().ExecuteScalar(QStringLiteral("SELECT count(*) FROM BlackListed")).toLong(), 2);
}

} // namespace
} // namespace desk::testing
