#pragma once

class QLineEdit;

namespace forms {

class Control;

// A value that code puts into a box is shown from its start, as a person
// reads it: Qt leaves the caret at the end and scrolls a long value so that
// its start is hidden. A box being typed in keeps its caret where the
// typing is (a Change handler that rewrites the text as it is typed).
// edit is the line of box.
void ShowFromStart(QLineEdit &edit, const Control &box);

} // namespace forms
