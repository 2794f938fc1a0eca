#include "platform/report/preview.h"

#include "platform/report/recordset_source.h"
#include "platform/report/test_support.h"

#include "platform/core/runtime_error.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/db/testing/engine_fixture.h"
#include "platform/forms/testing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>

namespace report {
namespace {

using forms::testing::Click;

// A query that runs for minutes on either engine before its one row.
const QString LongQuery = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                         "WHERE i < 2000000000) SELECT count(*) AS id FROM n");

// A listing preview whose rows are read apart on the test's database.
class PreviewReadTest : public db::testing::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        rows_.SetSpooled(true);
        design_.SetDataSource(&source_);
    }

    // Lets the preview's events run until `done` holds, for at most 10 s.
    static void RunUntil(const std::function<bool()> &done)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < 10000) {
            QApplication::processEvents();
            QThread::msleep(2);
        }
    }

    db::Recordset rows_;
    RecordsetSource source_{rows_};
    Design design_ = testing::ListingDesign();
    forms::testing::ScriptedWindows windows_;
};
CALVANE_BOTH_ENGINES(PreviewReadTest);

// Close while the query runs cancels it in the database: the preview closes
// at once and ShowPreview returns with no error, the rows unread.
TEST_P(PreviewReadTest, CloseWhileReadingCancelsTheQuery)
{
    std::atomic<bool> started = false, returned = false;
    QElapsedTimer closing;
    bool live = false;
    windows_.On<Preview>([&](Preview &p) {
        RunUntil([&] { return bool(started); });
        // Well into the query, the window answering meanwhile.
        QElapsedTimer into;
        into.start();
        RunUntil([&] { return into.elapsed() > 400; });
        live = p.Reading() && p.lblPage.Caption() == "Reading..." && p.cmdClose.Enabled();
        closing.start();
        Click(p.cmdClose);
    });
    EXPECT_NO_THROW(ShowPreview(
        design_, conn,
        [&](db::Connection &c) {
            started = true;
            rows_.Open(LongQuery, c);
            returned = true;
        },
        nullptr));
    EXPECT_TRUE(started);
    EXPECT_TRUE(live);
    EXPECT_LT(closing.elapsed(), 5000);
    EXPECT_FALSE(returned);
    EXPECT_FALSE(rows_.IsOpen());
    EXPECT_EQ(conn.ExecuteScalar("SELECT 1 + 1"), core::Value(qint64(2)));
}

// Rows read apart are laid out as any others; a query that fails closes the
// preview and ShowPreview raises its error.
TEST_P(PreviewReadTest, RowsReadApartAreLaidOutAndTheirErrorRaised)
{
    using db::testing::Column;
    CreateTable("Visit",
                {{"id", Column::Text}, {"name", Column::Text}, {"datein", Column::Date}, {"timein", Column::Time}},
                "id");
    for (int n = 1; n <= 60; ++n)
        conn.Execute("INSERT INTO Visit (id, name, datein, timein) VALUES (?, ?, ?, ?)",
                     {QStringLiteral("ID%1").arg(n, 4, 10, QChar(u'0')), QStringLiteral("Visitor %1").arg(n),
                      QDate(2026, 12, 17), QTime(9, 5)});
    int pages = 0;
    QString first;
    windows_.On<Preview>([&](Preview &p) {
        RunUntil([&] { return !p.LayingOut(); });
        pages = p.PageCount();
        first = p.lblPage.Caption();
    });
    ShowPreview(
        design_, conn, [&](db::Connection &c) { rows_.Open("SELECT * FROM Visit ORDER BY id", c); }, nullptr);
    EXPECT_EQ(rows_.RecordCount(), 60);
    EXPECT_GT(pages, 1);
    EXPECT_EQ(first, QStringLiteral("Page 1 of %1").arg(pages));

    windows_.On<Preview>([&](Preview &p) { RunUntil([&] { return !p.IsLoaded(); }); });
    db::Recordset other;
    try {
        ShowPreview(
            design_, conn, [&](db::Connection &c) { other.Open("SELECT id FROM NoSuchTable", c); }, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const core::RuntimeError &e) {
        EXPECT_EQ(e.Number(), core::errors::ErrorsOccurred);
    }
}

} // namespace
} // namespace report
