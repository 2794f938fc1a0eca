#pragma once

// The unification of a visitor's identity number to the 12-character card
// form, as the check-in and the vehicle entry run it: the rows of every table
// (records::RewriteIdNumberRows), then the photo.

#include <QString>

namespace desk {

// Makes the 12-character identity number the stored form: the rows, in one
// transaction (the caller's, when one is open), and the last longer form's
// photo renamed to it after the commit unless it has one already. When
// Master holds both forms, neither row is touched: the key refuses the
// rewrite (DuplicateKey in the common error box) and the unification ends
// there, as any failure does. Returns false, changing nothing, when idNumber
// is not exactly 12 characters or a statement fails (after the common error
// box); true otherwise. A rewrite whose COMMIT lost its answer looks its rows
// up and counts as done when the server kept it. idNumber is used as given,
// callers pass it trimmed.
bool UpdateIdNumber(const QString &idNumber);

// The rows' part of UpdateIdNumber, for a caller whose open transaction
// holds it: oldNumber gets the form whose photo is to follow with
// RenamePhotoFile once that transaction has committed ("" for none). False
// only when a statement failed (after the common error box), which spoils
// the caller's transaction; Master's refusal shows its box and leaves the
// transaction sound (true, nothing rewritten).
bool UnifyIdNumberRows(const QString &idNumber, QString &oldNumber);

} // namespace desk
