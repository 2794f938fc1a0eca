#pragma once

#include "desk/gate/line_fields.h"

#include "platform/forms/buttons.h"
#include "platform/forms/window.h"

namespace forms {
class ListView;
}

namespace desk::gate {

// The columns of the declaration window's line list, which the line dialog
// fills: the running number shown (the row's own text), the line's texts,
// and two hidden keys, the IDId of the declaration the line came from ("0"
// for a line added in the window) and its LineNo there.
namespace item_column {
using namespace line_column;
enum : int { RefNo = Next, ActualLineNo };
}

// "Item Declaration": one declared item typed in, then added to the
// declaration window's list or written over its selected row. It reads and
// writes no table.
class frmItemToDeclare : public forms::Window {
    Q_OBJECT
public:
    // lines and remove are the declaration window's list and its "Remove
    // Item" button, borrowed while the dialog lives.
    frmItemToDeclare(forms::ListView &lines, forms::CommandButton &remove);

    // Opens the dialog on the selected row, to update it; the quantity as the
    // list shows it. Before the show only.
    void InitParameter(const QString &model, const QString &description, const QString &quantity,
                       const QString &remarks);

    LineFields fields{*this};
    forms::CommandButton cmdAction{*this, QStringLiteral("cmdAction")};
    forms::CommandButton cmdCancel{*this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel")};

protected:
    void Form_Load() override;

private:
    void cmdAction_Click();

    forms::ListView &lines_;
    forms::CommandButton &remove_;
    LineValues handed_;
};

} // namespace desk::gate
