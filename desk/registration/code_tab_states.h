#pragma once

#include "common/record_mode.h"

#include <functional>

namespace forms {
class Control;
}

// The button states that the Badge Number and Department Code tabs share.
namespace desk::registration {

struct CodeTabControls {
    forms::Control &code, &description, &date;
    forms::Control &save, &cancel, &add, &edit, &remove, &exit;
};

// Sets the controls for mode: an entry opens the code and its description,
// offers Save and Cancel only and focuses the code; an idle mode locks the
// fields and offers New, Edit, Delete and Exit. clear runs after both,
// except for "SEARCH". lockExitInEntry: whether an entry also locks Exit.
// A mode of neither group changes nothing.
void ApplyCodeTabMode(RecordMode mode, const CodeTabControls &c, bool lockExitInEntry,
                      const std::function<void()> &clear);

} // namespace desk::registration
