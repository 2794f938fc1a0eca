/*
 * Connects a window's setup and choices to the queries in records, for the value list of a key and
 * for the report's rows. PlaceOf turns a key into its index by subtracting addresses, so the key
 * must be an element of setup.keys itself; a copy or setup.noKey would give a meaningless index.
 */
#include "desk/reports/option_window_setup.h"

namespace desk::reports {

namespace {

// The place of a row of the key table, which is its key's in the listing.
size_t PlaceOf(const OptionWindowSetup &setup, const KeyEntry &key) { return size_t(&key - setup.keys.data()); }

} // namespace

void OpenKeyValues(db::Recordset &values, db::Connection &connection, const OptionWindowSetup &setup,
                   const KeyEntry &key)
{
    records::OpenKeyValues(values, connection, setup.listing, PlaceOf(setup, key));
}

void OpenReportRows(db::Recordset &rows, db::Connection &connection, const OptionWindowSetup &setup,
                    const KeyEntry *key, const Choices &choices, const QString &category)
{
    records::ListingRun run;
    // Without a key, run.key keeps its initial state and dateKey becomes false.
    if (key)
        run.key = PlaceOf(setup, *key);
    run.dateKey = key && key->dateKey;
    run.range = choices.range;
    run.dayFrom = choices.dayFrom;
    run.dayTo = choices.dayTo;
    run.valueFrom = choices.valueFrom;
    run.valueTo = choices.valueTo;
    run.category = category;
    records::OpenListing(rows, connection, setup.listing, run);
}

} // namespace desk::reports
