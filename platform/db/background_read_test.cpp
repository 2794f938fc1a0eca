#include "platform/db/background_read.h"

#include "platform/core/testing/error_of.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/db/testing/engine_fixture.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>

namespace db {
namespace {

using core::testing::ErrorOf;

// A query that runs for minutes on either engine, row by row from its start.
const QString LongQuery = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                         "WHERE i < 2000000000) SELECT count(*) FROM n");

class BackgroundReadTest : public testing::EngineTest {};
CALVANE_BOTH_ENGINES(BackgroundReadTest);

// Stop cancels the statement in the engine while it runs, and the thread
// ends soon after: without the cancel it would run for minutes.
TEST_P(BackgroundReadTest, StopEndsAQueryWhileItRuns)
{
    std::atomic<bool> started = false, finished = false;
    BackgroundRead read(conn, [&](Connection &c) {
        Recordset rows;
        rows.SetSpooled(true);
        started = true;
        rows.Open(LongQuery, c);
        finished = true;
    });
    while (!started)
        QThread::msleep(5);
    // Well into the statement.
    QThread::msleep(400);
    ASSERT_FALSE(read.Done());
    QElapsedTimer stopping;
    stopping.start();
    read.Stop();
    EXPECT_LT(stopping.elapsed(), 5000);
    EXPECT_TRUE(read.Done());
    EXPECT_TRUE(read.Stopped());
    EXPECT_FALSE(finished);
    read.RaiseError(); // the caller asked for the end: no error
    EXPECT_EQ(conn.ExecuteScalar("SELECT 1 + 1"), core::Value(qint64(2)));
}

// A read that ends gives its rows to the caller's thread, and its error.
TEST_P(BackgroundReadTest, GivesItsRowsAndRaisesItsErrorOnTheCallersThread)
{
    CreateTable("Visit", {{"Id", testing::Column::Text}}, "Id");
    for (const char *id : {"A1", "B2", "C3"})
        conn.Execute("INSERT INTO Visit (Id) VALUES (?)", {id});
    Recordset rows;
    rows.SetSpooled(true);
    BackgroundRead read(conn, [&](Connection &c) { rows.Open("SELECT Id FROM Visit ORDER BY Id DESC", c); });
    read.Wait();
    read.RaiseError();
    ASSERT_EQ(rows.RecordCount(), 3);
    EXPECT_EQ(rows.ValueAt(0, 0), core::Value("C3"));
    EXPECT_EQ(rows.ValueAt(2, 0), core::Value("A1"));

    BackgroundRead failing(conn, [](Connection &c) { c.ExecuteScalar("SELECT Id FROM NoSuchTable"); });
    failing.Wait();
    EXPECT_EQ(ErrorOf([&] { failing.RaiseError(); }), core::errors::ErrorsOccurred);
}

} // namespace
} // namespace db
