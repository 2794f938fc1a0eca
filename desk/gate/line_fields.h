#pragma once

// The four boxes of a declared or released line, as both line dialogs show
// them: model, description, quantity and remarks, with their labels, limits
// and the check before a line is taken.

#include "platform/forms/label.h"
#include "platform/forms/text_box.h"

namespace forms {
class ListView;
}

namespace desk::gate {

// The columns that the lists of both owning windows share: the number shown
// (the row's own text), then the line's texts.
namespace line_column {
enum : int { Number, Model, Description, Qty, Remarks, Next };
}

// A line as the owning window hands it to a dialog for an update.
struct LineValues {
    QString model; // texts trimmed
    QString description;
    int quantity = 0;
    QString remarks;
};

class LineFields {
public:
    explicit LineFields(forms::ControlParent parent);
    LineFields(const LineFields &) = delete;
    LineFields &operator=(const LineFields &) = delete;

    // Rows of label and box from top, rowStep twips apart.
    void Place(int labelLeft, int boxLeft, int top, int rowStep, int boxWidth);
    // Shows a line's values (the quantity as the text of its number).
    void Show(const LineValues &line);

    // Writes the boxes into the owner's list: a new row, numbered by the row
    // count plus one (add), or the selected row. Model, description and
    // remarks go trimmed, the quantity as typed. Answers the row written, -1
    // when no row is selected.
    int WriteLine(forms::ListView &lines, bool add) const;

    // The checks, in order: model, description and quantity not blank, the
    // quantity digits only (a paste of "-1" or "1.5" is refused with the
    // range), then at least 1. The first that fails shows its exclamation
    // box, puts the focus into its box and answers false.
    bool ValidateLine();

    forms::Label lblModel;
    forms::TextBox txtModel;
    forms::Label lblDesc;
    forms::TextBox txtDesc;
    forms::Label lblQty;
    forms::TextBox txtQty;
    forms::Label lblRemarks;
    forms::TextBox txtRemarks;
};

} // namespace desk::gate
