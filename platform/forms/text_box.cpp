/*
 * Keeps text, selection and read-only state in the QLineEdit and reads them back from there; the
 * length limit is a member of the box. A user's edit passes the validator before Qt accepts it.
 * Edits and SetText both end in textChanged, which updates the validator's record and then fires
 * Change.
 */
#include "platform/forms/text_box.h"

#include "platform/forms/qt_alignment.h"
#include "platform/forms/text_start.h"

#include <QLineEdit>
#include <QValidator>

namespace forms {
namespace {

// Refuses an edit by the user that makes the text longer than MaxLength.
// Qt applies validators to what the user types, pastes or drops, not to
// setText, so text set by code stays whole; an edit that only shortens an
// over-long text is let through.
class MaxLengthValidator : public QValidator {
public:
    MaxLengthValidator(QLineEdit *edit, const int &maxLength) : QValidator(edit), maxLength_(maxLength)
    {
        QObject::connect(edit, &QLineEdit::textChanged, this, [this](const QString &t) { accepted_ = t.size(); });
    }

    State validate(QString &input, int &) const override
    {
        // accepted_ still holds the length before this edit, as textChanged comes after
        // validation. With a limit of 5 and 8 characters set by code, deleting one passes (7 > 8
        // is false), but typing a ninth is Invalid.
        const bool grows = input.size() > accepted_;
        return maxLength_ > 0 && grows && input.size() > maxLength_ ? Invalid : Acceptable;
    }

private:
    // Refers to the box's own field, so SetMaxLength takes effect at the next edit.
    const int &maxLength_;
    qsizetype accepted_ = 0;
};

} // namespace

TextBox::TextBox(ControlParent parent, const QString &name)
    : Control(parent, name, new QLineEdit(parent.widget), Focus::Takes)
{
    // The validator connects to textChanged before Change does. If a Change handler calls SetText,
    // accepted_ therefore ends at the new length and is not overwritten with the outer, older one.
    Qt<QLineEdit>()->setValidator(new MaxLengthValidator(Qt<QLineEdit>(), maxLength_));
    QObject::connect(Qt<QLineEdit>(), &QLineEdit::textChanged, Qt<QLineEdit>(), [this] { Fire(Change); });
}

QString TextBox::Text() const { return Qt<QLineEdit>()->text(); }

void TextBox::SetText(const QString &text)
{
    Qt<QLineEdit>()->setText(text);
    ShowFromStart(*Qt<QLineEdit>(), *this);
}

void TextBox::SetMaxLength(int length) { maxLength_ = std::max(length, 0); }

void TextBox::SetPasswordChar(const QString &character)
{
    Qt<QLineEdit>()->setEchoMode(character.isEmpty() ? QLineEdit::Normal : QLineEdit::Password);
    // Only the first UTF-16 unit is used: "*" gives 42.
    Qt<QLineEdit>()->setStyleSheet(
        character.isEmpty() ? QString()
                            : QStringLiteral("lineedit-password-character: %1").arg(int(character[0].unicode())));
}

bool TextBox::Locked() const { return Qt<QLineEdit>()->isReadOnly(); }

void TextBox::SetLocked(bool locked) { Qt<QLineEdit>()->setReadOnly(locked); }

void TextBox::SetAlignment(Alignment alignment) { Qt<QLineEdit>()->setAlignment(QtAlignment(alignment)); }

int TextBox::SelStart() const
{
    return Qt<QLineEdit>()->hasSelectedText() ? Qt<QLineEdit>()->selectionStart() : Qt<QLineEdit>()->cursorPosition();
}

int TextBox::SelLength() const { return Qt<QLineEdit>()->hasSelectedText() ? Qt<QLineEdit>()->selectionLength() : 0; }

QString TextBox::SelText() const { return Qt<QLineEdit>()->selectedText(); }

void TextBox::SetSelStart(int start)
{
    // Moving the caret drops the selection, so set the start before the length.
    Qt<QLineEdit>()->setCursorPosition(std::clamp(start, 0, int(Qt<QLineEdit>()->text().size())));
}

void TextBox::SetSelLength(int length)
{
    const int start = SelStart();
    // With 10 characters and start 8, a length of 5 becomes 2.
    Qt<QLineEdit>()->setSelection(start, std::clamp(length, 0, int(Qt<QLineEdit>()->text().size()) - start));
}

void TextBox::SelectAll() { Qt<QLineEdit>()->selectAll(); }

} // namespace forms
