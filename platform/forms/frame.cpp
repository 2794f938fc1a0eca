/*
 * Wraps a QGroupBox whose title is the caption; the text lives in the widget, with no second copy
 * here.
 */
#include "platform/forms/frame.h"

#include <QGroupBox>

namespace forms {

Frame::Frame(ControlParent parent, const QString &name, const QString &caption)
    : Control(parent, name, new QGroupBox(caption, parent.widget), Focus::Never)
{
}

QString Frame::Caption() const { return Qt<QGroupBox>()->title(); }

void Frame::SetCaption(const QString &caption) { Qt<QGroupBox>()->setTitle(caption); }

} // namespace forms
