#pragma once

#include "forms/control.h"

namespace forms {

// A caption on the window; plain text, never markup. Never takes the focus.
class Label : public Control {
public:
    Label(ControlParent parent, const QString &name, const QString &caption = {});

    QString Caption() const;
    void SetCaption(const QString &caption);
    void SetAlignment(Alignment alignment);
    void SetWordWrap(bool wrap);

    std::function<void()> Click;
};

} // namespace forms
