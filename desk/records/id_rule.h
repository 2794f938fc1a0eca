#pragma once

#include "platform/db/params.h"

#include <QString>

// How the desk matches identity numbers. A visitor's number is a 12-character
// card number or a longer form that begins with it; every lookup finds both.
namespace desk::records {

inline constexpr int CardIdLength = 12;
inline constexpr int LongIdLength = 16;

// A statement and its parameters, kept together so that the plan checks run
// exactly what the desk runs.
struct Statement {
    QString sql;
    db::Params params;
};

// The 12-character rule on column for id: the rows whose column equals id,
// or, when id has 12 characters, whose column's first 12 characters equal it
// (for any other length that second branch adds no row). One indexed
// condition with its one parameter appended to params.
QString IdRule(const QString &column, const QString &id, db::Params &params);

// The 16-character retry: for a 16-character number that found nothing, the
// exact match on its first 12 characters. Empty for any other length.
QString RetryValue(const QString &id);

// Any row under the 12-character indexes: column's first 12 characters
// equal id's, the rule the unique index of the visits on site keeps.
QString SameFirst12(const QString &column, const QString &id, db::Params &params);

} // namespace desk::records
