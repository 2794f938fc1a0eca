#pragma once

#include "platform/forms/control.h"

namespace forms {

// A straight line drawn on the window between two points given in twips, as
// the window's line shapes are placed. Never takes the focus.
class Line : public Control {
public:
    Line(ControlParent parent, const QString &name);

    // Places the line from (x1, y1) to (x2, y2); a line that is neither
    // horizontal nor vertical is drawn along its bounding box's diagonal.
    void SetEnds(int x1, int y1, int x2, int y2);
};

} // namespace forms
