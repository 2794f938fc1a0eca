#pragma once

#include "desk/records/id_rule.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>

namespace db {
class Connection;
class KeyedCursor;
class Recordset;
} // namespace db

// The black list's reads and writes. An entry is a BlackListed row, active
// while PURGE is "N"; the database holds at most one active row an identity
// number (a unique index on the active rows), so two desks listing one
// visitor at once cannot both succeed. The visitors' rows are read by
// OpenVisitorRows (visitor_lookup_records.h). Every function runs on the
// connection given and raises what it raises.
namespace desk::records {

// The working copy of an entry, as the tab's boxes hold it.
struct BlackEntry {
    QString id, name, company, contact;
    bool released = false;
    QDate listed;     // dateblk
    QTime listedAt;   // TIMEBLK, to the minute
    QDate releasedOn; // DateRelease; invalid: left as stored
    QString keyedBy, action;
};

// Every active entry, by Id, written back by its RowId.
void OpenActiveEntries(db::Recordset &rs, db::Connection &connection);
bool AnyActiveEntry(db::Connection &connection);

// The search list's texts of the visitors with an active entry, its one
// column: "namecompany" (Name(Company), by name and company) for 'N',
// "Companyname" (Company(Name), by company) for 'C'. Returns the column.
QString OpenListedVisitors(db::Recordset &rs, db::Connection &connection, QChar letter);
// Its statement, and the computed column's name.
Statement ListedVisitorsQuery(QChar letter);
QString ListedColumn(QChar letter);

// The identity number of the first visitor in that list (same letter, same
// order) whose search text is text, compared as the database compares text;
// none when no active entry has it. Only the visitors of that name and
// company are read, through the index on Master (Name, Company): text is
// split at each "(" into the two parts it may have been made of.
std::optional<QString> ListedVisitorOf(db::Connection &connection, QChar letter, const QString &text);
// Its statement; none when no split of text can name a visitor.
std::optional<Statement> ListedVisitorQuery(QChar letter, const QString &text);

// The active entries of a number under the tab's rule, by Id: the number
// itself when it is shorter than a card number, else every Id whose first 12
// characters are the number's; and, when asTyped is given and is not the
// number, the entries stored exactly as asTyped stands (the identity box's
// text before trimming), so that the tab's later checks of the box text find
// what they would find among all entries. Read through the indexes, never
// by a pass over the black list.
Statement ActiveEntriesOf(const QString &idNumber, const QString &asTyped = {});
void OpenActiveEntries(db::Recordset &rs, db::Connection &connection, const QString &idNumber,
                       const QString &asTyped = {});

enum class BlackSaveOutcome {
    Saved,
    AlreadyListed, // the number has an active entry (perhaps from another desk)
    NotListed,     // the entry to change is no longer active
};

// Adds the entry and writes the visitor's Master row (added, or its name,
// company and contact overwritten), in one transaction. afterListing runs
// inside it once the row is added (the photo is grabbed there): when it or
// anything after it fails, nothing is stored.
BlackSaveOutcome SaveNewEntry(db::Connection &connection, const BlackEntry &entry,
                              const std::function<void()> &afterListing = {});
// Rewrites the active entry stored as rowId, and the Master row, in one
// transaction. A release day is written only when given.
BlackSaveOutcome SaveEditedEntry(db::Connection &connection, qint64 rowId, const BlackEntry &entry);
// Deletes the active entry stored as rowId; the Master row and photo stay.
// Each of these saves whose outcome was lost with the connection looks its
// entry up (db::SavedOrLookedUp): found as saved, it is Saved; otherwise it
// raises db::errors::OutcomeUnknown saying whether it was stored.
BlackSaveOutcome DeleteEntry(db::Connection &connection, qint64 rowId);

// The active entries as the Black-Listed tab browses them, read by Id as it
// moves, never copied whole: opens the browse over the entries with PURGE
// "N", standing past the last (as KeyedCursor::Open leaves it); the fields
// are BlackListed's.
void OpenActiveEntryBrowse(db::KeyedCursor &rows, db::Connection &connection);

} // namespace desk::records
