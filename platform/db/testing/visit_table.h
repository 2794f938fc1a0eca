#pragma once

// The table the connection and recordset tests work on.

#include "platform/db/testing/engine_fixture.h"

namespace db::testing {

// A fresh database on one engine holding a registration-like table, Visit:
// RowId (auto-numbered), Id, Name, DATEIN, timein, Paid (Yes/No) and Pax, and
// no rows.
class VisitTableTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        CreateTable("Visit", {{"RowId", Column::AutoNumber},
                              {"Id", Column::Text},
                              {"Name", Column::Text},
                              {"DATEIN", Column::Date},
                              {"timein", Column::Time},
                              {"Paid", Column::YesNo},
                              {"Pax", Column::Integer}});
    }
    core::Value Scalar(const QString &sql, const Params &p = {}) { return conn.ExecuteScalar(sql, p); }
};

} // namespace db::testing
