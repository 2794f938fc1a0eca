#pragma once

// For callers that still put this folder on their include path: the
// interface lives in the Lectora target's public folder as
// "lectora/my_lectora.h". Goes once no caller includes it by this name.
#include "include/lectora/my_lectora.h"
