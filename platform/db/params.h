#pragma once

#include "platform/core/value.h"

#include <vector>

namespace db {

// Positional parameters of a statement, bound in order to its '?' marks.
using Params = std::vector<core::Value>;

} // namespace db
