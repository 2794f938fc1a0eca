/*
 * Checks, without opening a database, how each engine's dialect rewrites SQL markers and converts
 * values for binding.
 */
#include "platform/db/dialect.h"

#include <gtest/gtest.h>

namespace db {
namespace {

TEST(Dialect, First12PlaceholderExpandsPerEngine)
{
    // Covers a marker around a column, one around a placeholder, and a bare placeholder that must
    // pass through unchanged. SQLite puts the collation on the column side only, while PostgreSQL
    // lowers both sides.
    const QString sql = QStringLiteral("SELECT * FROM Master WHERE {first12(Master.Id)} = {first12(?)} AND Name = ?");
    EXPECT_EQ(Dialect::Of(Engine::SQLite).Rewrite(sql),
              "SELECT * FROM Master WHERE substr(Master.Id, 1, 12) COLLATE NOCASE = substr(?, 1, 12) AND Name = ?");
    EXPECT_EQ(Dialect::Of(Engine::PostgreSQL).Rewrite(sql),
              "SELECT * FROM Master WHERE lower(left(Master.Id, 12)) = lower(left(?, 12)) AND Name = ?");
    // Anything else in braces is left alone.
    EXPECT_EQ(Dialect::Of(Engine::SQLite).Rewrite("SELECT '{first12(x; DROP)}'"), "SELECT '{first12(x; DROP)}'");
}

TEST(Dialect, BindsDatesTimesAndYesNoInStoredForm)
{
    for (const Engine e : {Engine::SQLite, Engine::PostgreSQL}) {
        const Dialect &d = Dialect::Of(e);
        EXPECT_EQ(d.BindValue(QDate(2024, 1, 2)), QVariant("2024-01-02"));
        EXPECT_EQ(d.BindValue(QTime(9, 5)), QVariant("09:05:00"));
        EXPECT_EQ(d.BindValue(true), QVariant(qint64(1)));
        // An empty Value must bind as SQL NULL.
        EXPECT_TRUE(d.BindValue(core::Value()).isNull());
    }
}

} // namespace
} // namespace db
