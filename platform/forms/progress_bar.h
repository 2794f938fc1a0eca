#pragma once

#include "platform/forms/control.h"

namespace forms {

// A progress bar from Min to Max (0 to 100 at first). Value must lie
// between them; anything else, or a Min not below Max, raises
// core::RuntimeError 380. A new range that leaves the value outside moves
// it to the nearer end. Never takes the focus.
class ProgressBar : public Control {
public:
    ProgressBar(ControlParent parent, const QString &name);

    int Min() const;
    int Max() const;
    int Value() const;
    void SetMin(int min);
    void SetMax(int max);
    void SetValue(int value);

private:
    void SetRange(int min, int max);
};

} // namespace forms
