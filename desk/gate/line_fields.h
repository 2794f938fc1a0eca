#pragma once

// The four boxes of a declared or released line, as both line dialogs show
// them: model, description, quantity and remarks, with their labels, limits
// and the check before a line is taken.

#include "forms/label.h"
#include "forms/text_box.h"

namespace desk::gate {

class LineFields {
public:
    explicit LineFields(forms::ControlParent parent);
    LineFields(const LineFields &) = delete;
    LineFields &operator=(const LineFields &) = delete;

    // Rows of label and box from top, rowStep twips apart.
    void Place(int labelLeft, int boxLeft, int top, int rowStep, int boxWidth);
    // Shows a line's values (the quantity as the text of its number).
    void Show(const QString &model, const QString &description, int quantity, const QString &remarks);

    // The checks, in order: model, description and quantity not blank, then a
    // quantity of at least 1. The first that fails shows its exclamation box,
    // puts the focus into its box and answers false. A quantity that is not
    // digits raises Type mismatch.
    bool ValidateLine();

    forms::Label lblModel;
    forms::TextBox txtModel;
    forms::Label lblDesc;
    forms::TextBox txtDesc;
    forms::Label lblQty;
    forms::TextBox txtQty;
    forms::Label lblRemarks;
    forms::TextBox txtRemarks;

private:
    void txtQty_Change();
};

} // namespace desk::gate
