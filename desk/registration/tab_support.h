#pragma once

// What the handlers of the Visitor Registration tab share, besides the
// desk's window kit (its traps and prompts).

#include "desk/base/pass_over.h"
#include "desk/common/handler_trap.h"
#include "desk/common/prompts.h"

#include <QString>

#include <initializer_list>
#include <utility>

namespace db {
class Recordset;
}
namespace forms {
class Control;
}

namespace desk::registration {

// Narrows the recordset to the rows whose column equals value, as the
// database compares text: without regard to case.
void FilterOn(db::Recordset &rs, const QString &column, const QString &value);

// Enables and disables the controls, focusing `focus` (when given) in
// between: the layer moves the focus off a control that is disabled while it
// has it, so what stays enabled is enabled first and the focus is where it
// belongs before anything is disabled.
void SetEnabledStates(std::initializer_list<std::pair<forms::Control *, bool>> states, forms::Control *focus);

inline const QString CancelledOperationMessage = QStringLiteral(
    "Operation will be canceled... Please follow the steps in User Guideline...");
inline const QString NoImagesFolderMessage = QStringLiteral("Failed to get image folder path.");

// "This Visitor is still not Register Out", a line break, "(Badge No is " the
// badge ")".
QString StillOnSiteMessage(const QString &badge);

} // namespace desk::registration
