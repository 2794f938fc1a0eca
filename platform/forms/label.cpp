#include "forms/label.h"

#include "forms/clickable_label.h"
#include "forms/qt_alignment.h"

namespace forms {

Label::Label(ControlParent parent, const QString &name, const QString &caption)
    : Control(parent, name, new ClickableLabel(parent.widget, [this] { Fire(Click); }), Focus::Never)
{
    // Captions such as "Press <F1> For Help" must not be read as markup.
    qt<QLabel>()->setTextFormat(Qt::PlainText);
    qt<QLabel>()->setText(caption);
}

QString Label::Caption() const { return qt<QLabel>()->text(); }

void Label::SetCaption(const QString &caption) { qt<QLabel>()->setText(caption); }

void Label::SetAlignment(Alignment alignment) { qt<QLabel>()->setAlignment(QtAlignment(alignment)); }

void Label::SetWordWrap(bool wrap) { qt<QLabel>()->setWordWrap(wrap); }

} // namespace forms
