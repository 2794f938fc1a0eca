#pragma once

// The visitors (table Master): the rows as the Visitor Profile window browses
// them, ordered by Id, and what may stop a visitor's deletion; the
// reads of the row stored under a number exactly, and the writes of a
// visitor's row that the other windows' saves make. The look-ups by the
// 12-character rule are in visitor_lookup_records.h.

#include "desk/records/record_cursor.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace desk::records {

struct Visitor {
    QString id;   // Id as stored, or to be stored
    QString name; // "" for Null, as are company and contact
    QString company;
    QString contact;
};

class VisitorMaster {
public:
    void Open(db::Connection &connection);
    void Close() { rows_.Close(); }
    bool IsOpen() const { return rows_.IsOpen(); }

    // The identity numbers of the pick list, trimmed, in Id order.
    PickList Ids() { return rows_.Column(QStringLiteral("Id")); }
    // To the row of this identity number, compared as the database compares.
    void NarrowTo(const QString &id) { rows_.NarrowTo(QStringLiteral("Id"), id); }
    void Widen() { rows_.Widen(); }

    bool OnRow() const { return rows_.OnRow(); }
    Visitor Current() const;
    bool Step(NavigationStep step) { return rows_.Step(step); }

    void Add(const Visitor &visitor);
    // All four columns of the row stood on, the identity number included.
    void UpdateCurrent(const Visitor &visitor);
    void DeleteCurrent() { rows_.DeleteCurrent(); }

private:
    static RecordBrowse::Fields FieldsOf(const Visitor &visitor);

    RecordBrowse rows_;
};

// Why a visitor's row may not be deleted: still on site (a Registration row)
// or on the active black list (a BlackListed row with PURGE "N"). Past
// visits and training lines do not count.
enum class DeleteBlock { None, OnSite, BlackListed };
DeleteBlock WhyNotDeletable(db::Connection &connection, const QString &id);

// Whether Master holds a row under the number exactly; with except, one
// other than the row stored under except (which may be the number in
// another letter case, the same row).
bool HasVisitor(db::Connection &connection, const QString &id, const QString &except = QString());

// The row stored under the number exactly (no 12-character rule).
std::optional<Visitor> StoredVisitor(db::Connection &connection, const QString &id);

// The first count identity numbers, trimmed, once, ascending: a pick list
// (PickListRows), whose other numbers are found as typed.
QStringList VisitorIds(db::Connection &connection, int count);

// The writes of a visitor's row, one statement each, with the texts as
// given.
//
// The name, company and contact into the row stored under the number
// exactly, which keeps its Id; whether there was one.
bool UpdateVisitor(db::Connection &connection, const Visitor &visitor);
// All four columns into the row stored under storedId: a row found under
// another form of the number takes the visitor's.
void RenumberVisitor(db::Connection &connection, const QString &storedId, const Visitor &visitor);
// A new row.
void AddVisitor(db::Connection &connection, const Visitor &visitor);

// UpdateVisitor, else AddVisitor: the black-list entry and the
// safety-training line keep the visitor they name.
void WriteVisitor(db::Connection &connection, const Visitor &visitor);

} // namespace desk::records
