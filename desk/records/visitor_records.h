#pragma once

// The visitors (table Master) as the Visitor Profile window keeps them:
// every row ordered by Id, and what may stop a visitor's deletion.

#include "desk/records/record_copy.h"

namespace desk::records {

struct Visitor {
    QString id;   // Id as stored
    QString name; // "" for Null, as are company and contact
    QString company;
    QString contact;
};

class VisitorMaster {
public:
    void Open(db::Connection &connection);
    void Close() { copy_.Close(); }
    bool IsOpen() const { return copy_.IsOpen(); }

    // The identity numbers, trimmed, in Id order.
    QStringList Ids() const { return copy_.Column(QStringLiteral("Id")); }
    // To the row of this identity number, compared as the database compares.
    void NarrowTo(const QString &id) { copy_.NarrowTo(QStringLiteral("Id"), id); }
    void Widen() { copy_.Widen(); }

    bool OnRow() const { return copy_.OnRow(); }
    Visitor Current() const;
    bool Step(NavigationStep step) { return copy_.Step(step); }

    void Add(const Visitor &visitor);
    // All four columns of the row stood on, the identity number included.
    void UpdateCurrent(const Visitor &visitor);
    void DeleteCurrent() { copy_.DeleteCurrent(); }

private:
    static RecordCopy::Fields FieldsOf(const Visitor &visitor);

    RecordCopy copy_;
};

// Why a visitor's row may not be deleted: still on site (a Registration row)
// or on the active black list (a BlackListed row with PURGE "N"). Past
// visits and training lines do not count.
enum class DeleteBlock { None, OnSite, BlackListed };
DeleteBlock WhyNotDeletable(db::Connection &connection, const QString &id);

// Whether Master holds a row under the number exactly.
bool HasVisitor(db::Connection &connection, const QString &id);

// Writes the visitor's name, company and contact into the row stored under
// the number (exactly), else adds a row: the black-list entry and the
// safety-training line keep the visitor they name.
void WriteVisitor(db::Connection &connection, const Visitor &visitor);

} // namespace desk::records
