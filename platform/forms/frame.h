#pragma once

#include "platform/forms/control.h"

namespace forms {

// A captioned box that holds other controls: construct them with the frame
// as their parent. Hiding or disabling it does the same to what it holds.
class Frame : public Control {
public:
    Frame(ControlParent parent, const QString &name, const QString &caption = {});

    QString Caption() const;
    void SetCaption(const QString &caption);
};

} // namespace forms
