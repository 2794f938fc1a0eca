#pragma once

#include "platform/db/connection.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace db::testing {

// Column kinds as the schema declares them, for tests that make their own
// small tables.
using Column = ColumnKind;

// A fresh, empty database on one engine for each test, with an open
// connection. SQLite: a file in a temporary folder. PostgreSQL: a database of
// its own on the test cluster, dropped afterwards; the test skips when no
// cluster runs (a binary started by hand), under ctest the pg fixture starts
// one.
class EngineTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override;
    void TearDown() override;

    Engine engine() const { return GetParam(); }
    // The declared type of a column kind on this engine.
    QString Type(Column kind) const;
    // Creates a table: columns is "name kind" pairs, e.g. {{"Id", Column::Text}}.
    void CreateTable(const QString &name, const std::vector<std::pair<QString, Column>> &columns,
                     const QString &primaryKey = {});

    // The string that opens this test's database on another connection.
    QString connectionString;
    QTemporaryDir folder;
    Connection conn;

private:
    QString pgDatabase_;
    QString pgServer_; // init string without Database
};

// Names the parameterised cases after the engine.
std::string EngineName(const ::testing::TestParamInfo<Engine> &info);

#define CALVANE_BOTH_ENGINES(Suite) \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(::db::Engine::SQLite, ::db::Engine::PostgreSQL), \
                             ::db::testing::EngineName)

} // namespace db::testing
