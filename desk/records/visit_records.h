#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
class Recordset;
}

// The record I/O of the Visitor Registration tab: the visits on site it
// browses and filters, and what it shows of a visitor. Each raises what the
// connection raises.
namespace desk::records {

// Every visit on site, all columns, in identity-number order.
void OpenRegistrations(db::Recordset &rs, db::Connection &connection);

// Whether any visitor is on site.
bool AnyVisitOnSite(db::Connection &connection);

// Every visit on site joined with its visitor, by identity number: the
// visit's Id, Purpose, DATEIN, timein, KeyedBy, Carno, Dept and Badge, the
// visitor's Name, Company and contact.
void OpenVisitsWithVisitors(db::Recordset &rs, db::Connection &connection);

// The visit on site of the number joined with its visitor: Name, Company,
// ID, Badge, DateIn, TimeIn, Purpose, Person, Remark (the security pass).
void OpenSecurityPassData(db::Recordset &rs, db::Connection &connection, const QString &idNumber);

// Every visitor category, in alphabetical order.
QStringList VisitorCategories(db::Connection &connection);

// --- The visitor reports ---

// Opens rs on the visitor categories, each once, in order.
void OpenVisitorCategories(db::Recordset &rs, db::Connection &connection);
// Opens rs on every column of the visits that came in between the two days,
// by day and time in: those still on site (Registration), or those that have
// left (RegistrationOut) when finished.
void OpenVisitsBetween(db::Recordset &rs, db::Connection &connection, bool finished, const QDate &from,
                       const QDate &to);

} // namespace desk::records
