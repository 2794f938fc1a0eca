#pragma once

#include "platform/forms/control.h"

namespace forms {

// A combo box: a list of items and, in the editable style, a text field.
// ListIndex is -1 while no item is selected; adding items leaves it as it is.
// Click fires whenever ListIndex changes, by the user or by code; Change
// fires when the user edits the text of an editable combo or code sets it.
class ComboBox : public Control {
public:
    enum class Style { Editable, DropdownList };

    ComboBox(ControlParent parent, const QString &name, Style style = Style::Editable);

    void AddItem(const QString &item);
    void RemoveItem(int index);
    void Clear();
    int ListCount() const;
    QString List(int index) const;

    int ListIndex() const;
    // Raises core::RuntimeError 380 "Invalid property value" outside -1..ListCount()-1.
    void SetListIndex(int index);

    QString Text() const;
    // Editable: sets the text. Dropdown list: selects the item with this
    // text, or raises core::RuntimeError 383 "'Text' property is read-only".
    void SetText(const QString &text);

    // Widens the open list to hold the widest item now in it, never narrower
    // than the box: for entries longer than the box is wide. Call it again
    // after the items change.
    void FitDropDownToItems();

    std::function<void()> Click;
    std::function<void()> Change;

private:
    Style style_;
    int listIndex_ = -1; // the index Click last reported
};

// A list of items, one selected at a time. Click fires whenever ListIndex
// changes, by the user or by code.
class ListBox : public Control {
public:
    ListBox(ControlParent parent, const QString &name);

    void AddItem(const QString &item);
    void RemoveItem(int index);
    void Clear();
    int ListCount() const;
    QString List(int index) const;

    int ListIndex() const;
    // Raises core::RuntimeError 380 "Invalid property value" outside -1..ListCount()-1.
    void SetListIndex(int index);
    // The selected item's text, "" when none.
    QString Text() const;

    std::function<void()> Click;
};

} // namespace forms
