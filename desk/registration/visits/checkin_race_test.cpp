// A check-in whose badge another desk hands out and takes back while the
// check-in waits on the badge's unique index: the index refuses the write,
// and by the time the refusal is looked into the other visit has gone. The
// check-in ends with the desk's own answer, never the index's error.

#include "desk/records/visit_save_records.h"

#include "desk/registration/registration_test_support.h"

#include "desk/base/session.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"
#include "platform/db/connection.h"

#include <QThread>

#include <atomic>
#include <thread>

namespace desk::testing {
namespace {

using namespace desk::records;

class CheckInRaceTest : public DeskTest {
protected:
    CheckInRaceTest() : DeskTest(Start::OpenTables) {}
};

TEST_F(CheckInRaceTest, ABadgeTakenBackBeforeTheRecheckGivesTheDesksOwnAnswer)
{
    if (EngineOfThisRun() != db::Engine::PostgreSQL)
        GTEST_SKIP() << "desks that write at once share a server";
    BadgeRow(QStringLiteral("V01"), QStringLiteral("Visitor")).Insert();
    const QString link = QStringLiteral("File Name=") + File(QStringLiteral("zw.udl"));
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        std::atomic<bool> holding = false;
        // The other desk: its visit wears V01 until this desk's insert waits
        // on it, then it commits and checks the visit out at once.
        std::thread other([&] {
            db::Connection desk;
            desk.Open(link);
            desk.BeginTrans();
            desk.Execute(QStringLiteral("INSERT INTO Registration (Id, Badge, DATEIN, timein) VALUES "
                                        "('900202026666', 'V01', '2026-03-05', '09:00:00')"));
            holding = true;
            QThread::msleep(500);
            desk.CommitTrans();
            desk.Execute(QStringLiteral("DELETE FROM Registration WHERE Id = '900202026666'"));
            desk.Close();
        });
        while (!holding)
            QThread::msleep(5);
        records::SaveResult result{records::SaveOutcome::Saved, {}};
        EXPECT_NO_THROW(result = records::SaveCheckIn(DbConnection(), {Visit(QStringLiteral("800101015555"), "V01")}));
        other.join();
        EXPECT_TRUE(result.outcome == records::SaveOutcome::Saved ||
                    result.outcome == records::SaveOutcome::BadgeInUse);
        DbConnection().Execute(QStringLiteral("DELETE FROM Registration"));
        DbConnection().Execute(QStringLiteral("DELETE FROM Master"));
    }
}

} // namespace
} // namespace desk::testing
