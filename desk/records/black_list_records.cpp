/*
 * Reads and writes black-list entries and keeps each listed visitor's Master row in step with
 * them. The readers come in pairs, one function building a statement with its parameters and
 * another running it, so the text can be examined without opening rows. A new or edited entry goes
 * through a transaction that changes BlackListed first and Master second, and commits only after
 * both. The public saves wrap that work together with a lookup, which settles whether the change
 * was stored when the answer to it was lost.
 */
#include "desk/records/black_list_records.h"

#include "desk/records/visitor_records.h"

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/fieldtype.h"
#include "platform/db/keyed_cursor.h"
#include "platform/db/lost_outcome.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"

namespace desk::records {

namespace {

// Writes the visitor as the entry names it.
void WriteListedVisitor(db::Connection &connection, const BlackEntry &e)
{
    WriteVisitor(connection, Visitor{e.id, e.name, e.company, e.contact});
}

QString Purge(const BlackEntry &e) { return e.released ? QStringLiteral("Y") : QStringLiteral("N"); }

} // namespace

void OpenActiveEntries(db::Recordset &rs, db::Connection &connection)
{
    if (rs.IsOpen())
        rs.Close();
    rs.Open(QStringLiteral("SELECT * FROM BlackListed WHERE PURGE = 'N' ORDER BY Id"), connection);
}

bool AnyActiveEntry(db::Connection &connection)
{
    return !connection.ExecuteScalar(QStringLiteral("SELECT 1 FROM BlackListed WHERE PURGE = 'N' LIMIT 1")).IsNull();
}

QString ListedColumn(QChar letter)
{
    // Any letter other than 'N' counts as the company list, here and in both query builders.
    return letter == u'N' ? QStringLiteral("namecompany") : QStringLiteral("Companyname");
}

Statement ListedVisitorsQuery(QChar letter)
{
    const bool byName = letter == u'N';
    // Joining text with || gives NULL when either side is NULL, so a visitor without a name or a
    // company has no text at all; ListedVisitorQuery treats the empty text as that case.
    const QString listed = byName ? QStringLiteral("m.Name || '(' || m.Company || ')'")
                                  : QStringLiteral("m.Company || '(' || m.Name || ')'");
    const QString order = byName ? QStringLiteral("m.Name, m.Company") : QStringLiteral("m.Company");
    // From the active entries to their visitors: an index probe a row, never
    // a pass over every visitor. Only the list's text is read: a search reads
    // its visitor afresh.
    return {QStringLiteral("SELECT %1 AS %2 FROM BlackListed b "
                           "JOIN Master m ON m.Id = b.Id WHERE b.PURGE = 'N' ORDER BY %3")
                .arg(listed, ListedColumn(letter), order),
            {}};
}

QString OpenListedVisitors(db::Recordset &rs, db::Connection &connection, QChar letter)
{
    if (rs.IsOpen())
        rs.Close();
    const Statement s = ListedVisitorsQuery(letter);
    rs.Open(s.sql, s.params, connection, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    return ListedColumn(letter);
}

std::optional<Statement> ListedVisitorQuery(QChar letter, const QString &text)
{
    const bool byName = letter == u'N';
    const QString order = byName ? QStringLiteral("m.Name, m.Company") : QStringLiteral("m.Company");
    // Each split names one name and company exactly, so that together they
    // make the text; the index finds each.
    Statement s;
    QStringList pairs;
    if (text.endsWith(u')')) {
        // A name or company may itself hold "(", so every "(" is tried as the dividing one.
        // "Ann(Jr(Acme))" has them at 3 and 6, giving "Ann" with "Jr(Acme)" and "Ann(Jr" with
        // "Acme)".
        for (qsizetype open = text.indexOf(u'('); open >= 0; open = text.indexOf(u'(', open + 1)) {
            const QString first = text.left(open);
            // The 2 takes off the dividing "(" and the closing ")": for "Ann(Acme)", size 9 and
            // open 3 leave 4 characters, "Acme".
            const QString second = text.mid(open + 1, text.size() - open - 2);
            pairs << QStringLiteral("(m.Name = ? AND m.Company = ?)");
            // The placeholders stand as Name, then Company, whichever list is searched. In the
            // company list the text before the "(" is the company, so the two parts change places.
            s.params.push_back(byName ? first : second);
            s.params.push_back(byName ? second : first);
        }
    }
    QString condition;
    if (!pairs.isEmpty())
        condition = QStringLiteral("(%1)").arg(pairs.join(QStringLiteral(" OR ")));
    else if (text.isEmpty())
        // The list shows a visitor without a name or a company as "".
        condition = QStringLiteral("(m.Name IS NULL OR m.Company IS NULL)");
    else
        return std::nullopt;
    // Several visitors can fit the splits of one text; ordering as the list does before LIMIT 1
    // picks the one listed first.
    s.sql = QStringLiteral("SELECT m.Id FROM BlackListed b JOIN Master m ON m.Id = b.Id WHERE b.PURGE = 'N' AND %1 "
                           "ORDER BY %2 LIMIT 1")
                .arg(condition, order);
    return s;
}

std::optional<QString> ListedVisitorOf(db::Connection &connection, QChar letter, const QString &text)
{
    const std::optional<Statement> s = ListedVisitorQuery(letter, text);
    if (!s)
        return std::nullopt;
    // Null here means that the text could be split but no active entry has such a visitor.
    const core::Value id = connection.ExecuteScalar(s->sql, s->params);
    if (id.IsNull())
        return std::nullopt;
    return id.ToString();
}

Statement ActiveEntriesOf(const QString &idNumber, const QString &asTyped)
{
    Statement s;
    // Both branches put their values into s.params while building the condition, so the number's
    // parameters come before the one for asTyped, as their placeholders do.
    QString condition = idNumber.size() < CardIdLength ? (s.params.push_back(idNumber), QStringLiteral("Id = ?"))
                                                       : SameFirst12(QStringLiteral("Id"), idNumber, s.params);
    // A null asTyped means not given, while an empty one that isn't null still counts as typed
    // text.
    if (!asTyped.isNull() && asTyped != idNumber) {
        // The parentheses keep the OR inside the PURGE test. AND binds tighter, so without them a
        // released entry stored as asTyped would be returned too.
        condition = QStringLiteral("(%1 OR Id = ?)").arg(condition);
        s.params.push_back(asTyped);
    }
    s.sql = QStringLiteral("SELECT * FROM BlackListed WHERE PURGE = 'N' AND ") + condition +
            QStringLiteral(" ORDER BY Id");
    return s;
}

void OpenActiveEntries(db::Recordset &rs, db::Connection &connection, const QString &idNumber, const QString &asTyped)
{
    if (rs.IsOpen())
        rs.Close();
    const Statement s = ActiveEntriesOf(idNumber, asTyped);
    rs.Open(s.sql, s.params, connection);
}

namespace {

// The word the message of a lost outcome names the record by.
const QString Entry = QStringLiteral("entry");

BlackSaveOutcome AddEntryOnce(db::Connection &connection, const BlackEntry &e,
                              const std::function<void()> &afterListing)
{
    db::Transaction transaction(connection);
    try {
        // The insert itself is the check for an active entry: the unique index refuses a second
        // one, which leaves no gap between looking and adding in which another desk could slip in.
        connection.Execute(QStringLiteral("INSERT INTO BlackListed (Id, PURGE, Action, dateblk, TIMEBLK, DateRelease, "
                                          "KeyedBy) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                           {e.id, Purge(e), e.action, e.listed, e.listedAt, e.releasedOn, e.keyedBy});
    } catch (const core::RuntimeError &error) {
        // Only the insert is inside the try, so a duplicate key raised by the later Master write
        // is passed on as an error and not reported as AlreadyListed.
        if (error.Number() == db::errors::DuplicateKey)
            return BlackSaveOutcome::AlreadyListed;
        throw;
    }
    // Reached only once the row is accepted, so a refused entry never triggers the callback. An
    // empty std::function throws when called, hence the test.
    if (afterListing)
        afterListing();
    WriteListedVisitor(connection, e);
    transaction.Commit();
    return BlackSaveOutcome::Saved;
}

BlackSaveOutcome EditEntryOnce(db::Connection &connection, qint64 rowId, const BlackEntry &e)
{
    db::Transaction transaction(connection);
    QString sql = QStringLiteral("UPDATE BlackListed SET Id = ?, PURGE = ?, Action = ?, dateblk = ?, TIMEBLK = ?, "
                                 "KeyedBy = ?");
    db::Params params{e.id, Purge(e), e.action, e.listed, e.listedAt, e.keyedBy};
    // The optional column and its value are added together, before rowId, because parameters are
    // matched to the placeholders by position and the WHERE comes last.
    if (e.releasedOn.isValid()) {
        sql += QStringLiteral(", DateRelease = ?");
        params.push_back(e.releasedOn);
    }
    params.push_back(rowId);
    try {
        // No row changed means that the entry was released or deleted since it was read; Master is
        // then left untouched.
        if (connection.Execute(sql + QStringLiteral(" WHERE RowId = ? AND PURGE = 'N'"), params) == 0)
            return BlackSaveOutcome::NotListed;
    } catch (const core::RuntimeError &error) {
        // Happens when the edit gives the entry a number that another active row already has.
        if (error.Number() == db::errors::DuplicateKey)
            return BlackSaveOutcome::AlreadyListed;
        throw;
    }
    WriteListedVisitor(connection, e);
    transaction.Commit();
    return BlackSaveOutcome::Saved;
}

// Whether the entry is stored as e gives it (as row rowId, when given),
// with the visitor's Master row its save writes.
bool EntryStored(db::Connection &connection, const BlackEntry &e, std::optional<qint64> rowId)
{
    const db::Dialect &d = connection.dialect();
    QString sql = QStringLiteral("SELECT 1 FROM BlackListed b JOIN Master m ON m.Id = b.Id WHERE b.Id = ? AND "
                                 "b.PURGE = ? AND b.dateblk = ? AND b.TIMEBLK = ? AND ") +
                  d.SameAs(QStringLiteral("b.Action"), db::FieldType::Text) + QStringLiteral(" AND ") +
                  d.SameAs(QStringLiteral("b.KeyedBy"), db::FieldType::Text) + QStringLiteral(" AND ") +
                  d.SameAs(QStringLiteral("m.Name"), db::FieldType::Text);
    // Keep these in the order of the placeholders above: the four plain comparisons first, then
    // the three built by SameAs.
    db::Params params{e.id, Purge(e), e.listed, e.listedAt, e.action, e.keyedBy, e.name};
    // A new entry's RowId isn't known to the caller, so it is looked up by content alone; an
    // edited one must also be the same row.
    if (rowId) {
        sql += QStringLiteral(" AND b.RowId = ?");
        params.push_back(*rowId);
    }
    return !connection.ExecuteScalar(sql, params).IsNull();
}

} // namespace

// A save whose outcome was lost looks its entry up (db::SavedOrLookedUp).
BlackSaveOutcome SaveNewEntry(db::Connection &connection, const BlackEntry &e,
                              const std::function<void()> &afterListing)
{
    return db::SavedOrLookedUp([&] { return AddEntryOnce(connection, e, afterListing); },
                               [&] { return EntryStored(connection, e, std::nullopt); }, Entry,
                               BlackSaveOutcome::Saved);
}

BlackSaveOutcome SaveEditedEntry(db::Connection &connection, qint64 rowId, const BlackEntry &e)
{
    return db::SavedOrLookedUp([&] { return EditEntryOnce(connection, rowId, e); },
                               [&] { return EntryStored(connection, e, rowId); }, Entry, BlackSaveOutcome::Saved);
}

BlackSaveOutcome DeleteEntry(db::Connection &connection, qint64 rowId)
{
    // One DELETE is the whole change here, so no transaction is opened around it.
    return db::SavedOrLookedUp(
        [&] {
            return connection.Execute(QStringLiteral("DELETE FROM BlackListed WHERE RowId = ? AND PURGE = 'N'"),
                                      {rowId}) == 0
                       ? BlackSaveOutcome::NotListed
                       : BlackSaveOutcome::Saved;
        },
        [&] {
            // For a deletion the missing row is the proof of success. PURGE is left out of the
            // condition so that an entry released meanwhile, but still stored, doesn't pass for
            // deleted.
            return connection.ExecuteScalar(QStringLiteral("SELECT 1 FROM BlackListed WHERE RowId = ?"), {rowId})
                .IsNull();
        },
        Entry, BlackSaveOutcome::Saved);
}

// The columns are named one by one, unlike the SELECT * of OpenActiveEntries, so a new column the
// browse should show has to be added to this list.
void OpenActiveEntryBrowse(db::KeyedCursor &rows, db::Connection &connection)
{
    if (rows.IsOpen())
        rows.Close();
    // Id is unique among the active rows (their unique index), so it orders
    // the browse and the index serves each step.
    rows.Open(connection, QStringLiteral("BlackListed"),
              {QStringLiteral("RowId"), QStringLiteral("Id"), QStringLiteral("PURGE"), QStringLiteral("Action"),
               QStringLiteral("dateblk"), QStringLiteral("TIMEBLK"), QStringLiteral("DateRelease"),
               QStringLiteral("KeyedBy")},
              QStringLiteral("Id"), QStringLiteral("PURGE = 'N'"));
}

} // namespace desk::records
