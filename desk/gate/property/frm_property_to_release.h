#pragma once

#include "desk/gate/line_fields.h"

#include "platform/forms/buttons.h"
#include "platform/forms/date_time_picker.h"
#include "platform/forms/frame.h"
#include "platform/forms/window.h"

namespace forms {
class ListView;
}

namespace desk::gate {

// The columns of the release window's line list, which the line dialog
// fills: the number shown (the row's own text), the line's texts, "Yes" or
// "No" for returnable, the expected return day, and hidden, the LineNo the
// line had in the reopened release ("" for a line added since).
namespace release_column {
using namespace line_column;
enum : int { Returnable = Next, ExpectedReturn, StoredLineNo };
}

// "Property to Release": one released line typed in, returnable by a day or
// not, then added to the release window's list or written over its selected
// row. It reads and writes no table.
class frmPropertyToRelease : public forms::Window {
    Q_OBJECT
public:
    // lines and remove are the release window's list and its "Remove Item"
    // button, borrowed while the dialog lives.
    frmPropertyToRelease(forms::ListView &lines, forms::CommandButton &remove);

    // Opens the dialog on the selected row, to update it (when model is not
    // empty). expectedReturn is the day as the list shows it, "" for a line
    // that is not returnable. Before the show only.
    void InitParameter(const QString &model, const QString &description, int quantity, const QString &remarks,
                       const QString &expectedReturn);

    forms::Frame Frame1{*this, QStringLiteral("Frame1")};
    LineFields fields{Frame1};
    forms::Label lblReturnable{Frame1, QStringLiteral("lblReturnable"), QStringLiteral("Returnable:")};
    forms::CheckBox chkReturnable{Frame1, QStringLiteral("chkReturnable")};
    forms::Label lblReturnDate{Frame1, QStringLiteral("lblReturnDate"), QStringLiteral("Expected Return Date:")};
    forms::DatePicker DTPReturn{Frame1, QStringLiteral("DTPReturn")};
    forms::TextBox txtExpRtnDt{Frame1, QStringLiteral("txtExpRtnDt")};
    forms::CommandButton cmdAction{*this, QStringLiteral("cmdAction")};
    forms::CommandButton cmdCancel{*this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel")};

protected:
    void Form_Load() override;

private:
    void chkReturnable_Click();
    void cmdAction_Click();

    forms::ListView &lines_;
    forms::CommandButton &remove_;
    LineValues handed_;
    QString expectedReturn_;
};

} // namespace desk::gate
