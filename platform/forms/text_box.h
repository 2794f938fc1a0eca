#pragma once

#include "platform/forms/control.h"

namespace forms {

// A one-line text box. Change fires whenever the text changes, whether the
// user typed it or code set it.
class TextBox : public Control {
public:
    TextBox(ControlParent parent, const QString &name);

    QString Text() const;
    void SetText(const QString &text);

    // The most characters the user can type or paste; 0 is no limit. Text
    // set by code is kept whole, as the desk may load longer values.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int length);

    // Shows this character for each one typed; empty shows the text.
    void SetPasswordChar(const QString &character);
    // A locked box shows its text and takes the focus, but typing changes nothing.
    bool Locked() const;
    void SetLocked(bool locked);
    void SetAlignment(Alignment alignment);

    // The selection, in characters from the start.
    int SelStart() const;
    int SelLength() const;
    QString SelText() const;
    void SetSelStart(int start);
    void SetSelLength(int length);
    void SelectAll();

    std::function<void()> Change;

private:
    int maxLength_ = 0;
};

} // namespace forms
