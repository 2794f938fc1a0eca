#pragma once

#include "platform/forms/control.h"

namespace forms {

// A status bar: a row of panels with texts along the bottom of its window
// (or frame). It keeps to the bottom edge at the full width as the window
// is resized; its height is the one given (Move, SetHeight), or Qt's own at
// first. Panels count from 0; calls that take a panel index raise
// core::RuntimeError 380 outside the range. Never takes the focus.
class StatusBar : public Control {
public:
    StatusBar(ControlParent parent, const QString &name);

    // Appends a panel and returns its index. widthTwips 0 makes it take the
    // room the fixed-width panels leave.
    int AddPanel(const QString &text = {}, int widthTwips = 0);
    int PanelCount() const;
    QString PanelText(int panel) const;
    void SetPanelText(int panel, const QString &text);
};

} // namespace forms
