#pragma once

#include "desk/records/id_rule.h"

#include "platform/core/value.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace db {
class Connection;
class Recordset;
}

// The look-ups of a visitor by identity number under the 12-character rule:
// those of the visitor lookup at check-in, correction and deletion, the
// check-in's and the vehicle entry's Master row, and the black list's
// visitor rows. Each takes the trimmed identity number unless it says
// otherwise, runs on the connection given, and raises what the connection
// raises. Every one is an index probe: none reads a whole visitor table.
namespace desk::records {

// The badge of a visit on site under the 12-character rule (no retry), ""
// for a Null badge; nullopt when the visitor is not on site.
std::optional<QString> BadgeOnSite(db::Connection &connection, const QString &idNumber);

struct KnownVisitor {
    QString id; // as Master stores it
    QString name;
    QString company;
    QString contact;   // "" for Null
    bool foundByRetry; // found under the number's first 12 characters
};

// The visitor's Master row under the 12-character rule with the 16-character
// retry; the row stored under the number itself comes first.
std::optional<KnownVisitor> FindVisitor(db::Connection &connection, const QString &idNumber);

// The Id of that row under the 12-character rule alone, without the retry:
// the row a check-in writes (a 16-character number whose first 12
// characters alone are stored is a new visitor).
std::optional<QString> FindVisitorId(db::Connection &connection, const QString &idNumber);

// Opens rs (closed first when open) on every column of the Master rows of a
// number, as typed, by Id: exactly, or (withPrefix and 12 or more
// characters) every row whose first 12 characters are the number's.
void OpenVisitorRows(db::Recordset &rs, db::Connection &connection, const QString &idNumber, bool withPrefix);
// Its statement.
Statement VisitorRowsQuery(const QString &idNumber, bool withPrefix);

// Whether an entry of the black list in force (PURGE 'N') names the
// visitor, under the 12-character rule with the 16-character retry.
bool IsBlackListed(db::Connection &connection, const QString &idNumber);

// The visitor's last finished visit (latest check-out), under the
// 12-character rule with the 16-character retry. Columns may be Null.
struct LastVisit {
    core::Value purpose;
    core::Value person;
    core::Value carNo;
    core::Value category;
    core::Value department;
    bool foundByRetry;
};
std::optional<LastVisit> LastFinishedVisit(db::Connection &connection, const QString &idNumber);

// The code lists of the tab, in code order; a Null code is an empty entry.
QStringList FreeBadges(db::Connection &connection); // badges no visitor on site wears, no vehicle inside holds
QStringList AllBadges(db::Connection &connection);  // every badge, worn or not
QStringList WornBadges(db::Connection &connection); // badges of the visitors on site

// Every statement the lookup of idNumber may run, named, for plan checks.
struct NamedStatement {
    QString name;
    Statement statement;
};
std::vector<NamedStatement> LookupStatements(const QString &idNumber);

} // namespace desk::records
