#pragma once

// The property frame as a window: a tab per page with the page's title,
// the active page's dialog shown on its tab (the window is the pages'
// page area), and OK, Cancel and Apply under the tabs; Apply is enabled
// once a page reports a change. Switching tabs deactivates the page that
// leaves and activates the one that comes.

#include <map>
#include <memory>

#include "platform/dialogs/dialog_units.h"
#include "platform/filters/property_frame.h"
#include "platform/forms/window.h"

namespace dialogs {
class ControlSet;
}

namespace forms {
class CommandButton;
class TabStrip;
} // namespace forms

namespace filters {

class PropertyFrameView : public forms::Window, public PageArea {
public:
    PropertyFrameView(const QString &caption, PropertyFrame &frame);
    ~PropertyFrameView() override;

    forms::TabStrip *Tabs() const { return tabs_.get(); }
    forms::CommandButton *ApplyButton() const { return apply_.get(); }
    // The widget of a control of the active page's dialog, or nullptr.
    QWidget *Widget(int id) const;

    bool CreateDialog(dialogs::DialogModel &dialog) override;
    void DestroyDialog(dialogs::DialogModel &dialog) override;
    void ShowDialog(dialogs::DialogModel &dialog, bool visible) override;
    void MoveDialog(dialogs::DialogModel &dialog, const RECT &place) override;

protected:
    void Form_Load() override;

private:
    void Activate(int index);

    PropertyFrame &frame_;
    std::unique_ptr<forms::TabStrip> tabs_;
    std::unique_ptr<forms::CommandButton> ok_, cancel_, apply_;
    std::map<dialogs::DialogModel *, std::unique_ptr<dialogs::ControlSet>> dialogs_;
    RECT place_;
    int hosting_ = 0;
};

// Makes the frame for an object and its pages, shows it modally (forms'
// modal seam) and takes it down; the result of opening the pages.
HRESULT ShowPropertyFrame(QWidget *owner, const QString &caption, com::IUnknown *object, std::vector<GUID> pageClasses);

} // namespace filters
