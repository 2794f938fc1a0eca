#pragma once

#include <QString>

namespace desk {

// Makes the 12-character identity number the stored form: in Master,
// RegistrationOut, BlackListed, ItemDeclaration_Master and
// VehicleRegistration (in that order) the first longer (or differently
// cased) form that shares its first 12 characters is rewritten to it, and
// the last such form's photo is renamed to it unless it has one already.
// Master keeps a single row per visitor: when it holds both forms, the
// longer form's row goes and the 12-character row stays.
//
// All five tables change in one transaction (the caller's, when one is
// open). Returns false, changing nothing, when idNumber is not exactly 12
// characters or a statement fails (after the common error box); true
// otherwise. idNumber is used as given, callers pass it trimmed.
bool UpdateIdNumber(const QString &idNumber);

} // namespace desk
