#pragma once

// The people the visitor windows' tests know: three visitors by identity
// number, and the clerk they log in as.

#include <QString>
#include <QStringList>

namespace desk::visitors::testing {

inline const QString Alice = QStringLiteral("800101015001");
inline const QString Bruno = QStringLiteral("810202025002");
inline const QString Chen = QStringLiteral("820303035003");

// Logs in CLERK, a level-2 user who may edit and delete.
void LogInClerk();

// The three visitors' Master rows: each with a company and a contact but
// Bruno, who has them only when brunoComplete.
void AddVisitors(bool brunoComplete);

// Every Master row as "Id|Name|Company|contact", by Id.
QStringList MasterRows();

} // namespace desk::visitors::testing
