#pragma once

// Internal to the db layer: the dialect of each engine, behind Dialect::Of.

namespace db {

class Dialect;

const Dialect &sqliteDialect();
const Dialect &postgresDialect();

} // namespace db
