#pragma once

#include "platform/core/runtime_error.h"

#include <QString>

#include <vector>

namespace db {
class Connection;
}

namespace desk::records {

// Raised when Master holds both forms of a number: neither row is touched,
// no statement failed, and a caller's transaction stands (DuplicateKey).
class IdNumberOnRecord : public core::RuntimeError {
public:
    explicit IdNumberOnRecord(const QString &text);
};

// Makes the 12-character identity number the stored form in the rows: in
// Master, RegistrationOut, BlackListed, ItemDeclaration_Master and
// VehicleRegistration (in that order) the first longer (or differently
// cased) form that shares its first 12 characters is rewritten to it.
// oldNumber gets the last such form, whose photo is to follow it ("" for
// none). When Master holds both forms, IdNumberOnRecord ends the rewrite
// there; any other error passes to the caller as well. The caller holds the
// transaction; idNumber is used as given, 12 characters.
void RewriteIdNumberRows(db::Connection &connection, const QString &idNumber, QString &oldNumber);

// One form rewritten in one of those columns (the column's place in that
// order), for the look-up of a rewrite whose outcome was lost.
struct IdNumberRewrite {
    int column = 0;
    QString from;
    QString to;
};

// As above, adding each form rewritten to done.
void RewriteIdNumberRows(db::Connection &connection, const QString &idNumber, QString &oldNumber,
                         std::vector<IdNumberRewrite> &done);

// Whether every rewrite in done is stored: no row the rewrite would move
// still holds its old form.
bool IdNumberRewritesStored(db::Connection &connection, const std::vector<IdNumberRewrite> &done);

} // namespace desk::records
