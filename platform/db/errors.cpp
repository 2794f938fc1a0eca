/*
 * Turns an error number and text into a thrown core::RuntimeError.
 */
#include "platform/db/errors.h"

namespace db {

void Raise(long number, const QString &description) { throw core::RuntimeError(number, description); }

} // namespace db
