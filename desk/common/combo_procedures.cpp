#include "desk/common/combo_procedures.h"

#include "platform/core/runtime_error.h"
#include "platform/forms/label.h"
#include "platform/forms/lists.h"
#include "platform/forms/text_box.h"

namespace desk {

void SetControlValue(forms::Control &control, const core::Value &value)
{
    const QString text = value.ToString();
    if (auto *box = dynamic_cast<forms::TextBox *>(&control))
        box->SetText(text);
    else if (auto *combo = dynamic_cast<forms::ComboBox *>(&control))
        combo->SetText(text);
    else if (auto *label = dynamic_cast<forms::Label *>(&control))
        label->SetCaption(text);
    else
        throw core::RuntimeError(438, QStringLiteral("Object doesn't support this property or method"));
}

bool ComboContains(const forms::ComboBox &combo, const QString &text)
{
    for (int i = 0; i < combo.ListCount(); ++i) {
        if (combo.List(i) == text)
            return true;
    }
    return false;
}

} // namespace desk
