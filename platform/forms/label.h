#pragma once

#include "platform/forms/control.h"

namespace forms {

// A caption on the window; plain text, never markup. Never takes the focus.
//
// WordWrap breaks the caption at spaces within the label's width. AutoSize
// makes the label follow its caption, from its top-left corner: without
// WordWrap it takes the caption's width and height, with WordWrap it keeps
// its width and takes the height of the wrapped lines.
class Label : public Control {
public:
    Label(ControlParent parent, const QString &name, const QString &caption = {});

    QString Caption() const;
    void SetCaption(const QString &caption);
    void SetAlignment(Alignment alignment);
    bool WordWrap() const;
    void SetWordWrap(bool wrap);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);

    std::function<void()> Click;

private:
    void FitCaption();

    bool autoSize_ = false;
};

} // namespace forms
