#pragma once

#include "platform/forms/control.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace forms {

class TabStrip;

// One tab of a TabStrip: the container of the controls that show while the
// tab is selected (construct them with the page as their parent). A page
// covers the whole strip, the row of tabs included, so positions inside it
// are relative to the strip's top-left corner, as the original laid them
// out. It is Visible() only while selected: a control on another tab cannot
// take the focus.
class TabPage : public Control {
public:
    TabStrip &Strip() const { return strip_; }
    int Index() const { return index_; }
    // A page shows when its tab is selected and at no other time.
    void SetVisible(bool) = delete;

private:
    friend class TabStrip;
    TabPage(TabStrip &strip, int index);

    TabStrip &strip_;
    int index_;
};

// A row of tabs over a panel, each tab owning a page of controls. The tab
// count is fixed when it is made; the first tab starts selected. Tab is the
// index of the selected tab, from 0. Click fires whenever it changes, by
// the user or by code, with the tab selected before. The strip takes the
// focus as a whole; Left and Right then move between its tabs, and Ctrl+Tab
// and Ctrl+Shift+Tab (or Ctrl+PageDown and Ctrl+PageUp) from anywhere on it
// go to the next or the previous tab, round the row.
class TabStrip : public Control {
public:
    TabStrip(ControlParent parent, const QString &name, const QStringList &captions);
    ~TabStrip() override;

    int Tabs() const { return int(pages_.size()); }
    // The page of a tab; raises core::RuntimeError 380 outside 0..Tabs()-1,
    // as do the other calls that take a tab index.
    TabPage &Page(int index) const;

    int Tab() const { return tab_; }
    void SetTab(int index);

    QString TabCaption(int index) const;
    void SetTabCaption(int index, const QString &caption);
    // A disabled tab shows greyed and the user cannot select it; code can.
    bool TabEnabled(int index) const;
    void SetTabEnabled(int index, bool enabled);
    // The height of the row of tabs, in twips.
    int TabHeight() const;
    void SetTabHeight(int twips);

    std::function<void(int previousTab)> Click;

    // The user's step to the next (or previous) enabled tab, round the row,
    // as Ctrl+Tab makes it: the strip takes the focus first, as a click on
    // a tab gives it.
    void StepTab(bool forward);

private:
    void ChooseTab(int index);
    void CheckTabIndex(int index) const;

    std::vector<std::unique_ptr<TabPage>> pages_;
    int tab_ = 0;
};

} // namespace forms
