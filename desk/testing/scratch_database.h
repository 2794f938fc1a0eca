#pragma once

// A database that lives as long as one test: a SQLite file, or a database of
// its own on the PostgreSQL test cluster, dropped afterwards.

#include "platform/db/datalink.h"

#include <memory>

namespace desk::testing {

// The engine CALVANE_TEST_ENGINE names: "postgresql" or, by default, SQLite.
db::Engine EngineOfThisRun();

class ScratchDatabase {
public:
    // Null when the engine is PostgreSQL and no test cluster runs.
    // sqliteFile: the SQLite database file, as zw.udl names it (relative to the
    // program folder).
    static std::unique_ptr<ScratchDatabase> Make(db::Engine engine, const QString &sqliteFile);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase &) = delete;
    ScratchDatabase &operator=(const ScratchDatabase &) = delete;

    // What a data link file names for it.
    const db::DataLink &Link() const { return link_; }

private:
    explicit ScratchDatabase(db::DataLink link) : link_(std::move(link)) {}
    db::DataLink link_;
};

} // namespace desk::testing
