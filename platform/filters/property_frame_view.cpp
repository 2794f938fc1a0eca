/*
 * Runs a property frame as a modal window. The pages are opened first, and a window is built only
 * if that succeeds; loading it sizes the tabs to the largest page and activates the first. A tab
 * click goes to the frame, which may call back through the page area while activating, and
 * hosting_ tells those calls which tab receives the dialog. The window keeps a reference to the
 * frame, so the frame must outlive it.
 */
#include "platform/filters/property_frame_view.h"

#include <algorithm>

#include "platform/dialogs/dialog_model.h"
#include "platform/dialogs/dialog_view.h"
#include "platform/forms/buttons.h"
#include "platform/forms/show.h"
#include "platform/forms/tab_strip.h"
#include "platform/forms/twips.h"

namespace filters {

namespace {

// In pixels. The layout is worked out in pixels and turned into twips where a control is moved or
// the window sized.
constexpr int Margin = 7;

QString FromWide(const std::u16string &text) { return QString::fromUtf16(text.data(), qsizetype(text.size())); }

} // namespace

PropertyFrameView::PropertyFrameView(const QString &caption, PropertyFrame &frame)
    : forms::Window(QStringLiteral("PropertyFrame")), frame_(frame)
{
    SetCaption(caption);
}

PropertyFrameView::~PropertyFrameView()
{
    // The pages' dialogs go with the frame's close, before their tabs.
    frame_.changed = nullptr;
    // Closing may call back into DestroyDialog, so dialogs_ must still exist here. Control sets
    // left over go before tabs_, whose pages are their parents.
    frame_.Close();
    dialogs_.clear();
    tabs_.reset();
}

void PropertyFrameView::Form_Load()
{
    using forms::ToTwips;
    QStringList titles;
    // Width and height are taken separately: pages of 100x50 and 80x70 give 100x70, so each page
    // fits.
    SIZE largest{};
    for (const PropertyFrame::Page &page : frame_.Pages()) {
        titles << FromWide(page.title);
        largest.cx = std::max(largest.cx, page.size.cx);
        largest.cy = std::max(largest.cy, page.size.cy);
    }
    tabs_ = std::make_unique<forms::TabStrip>(forms::ControlParent(*this), QStringLiteral("pages"), titles);
    const int tabRow = forms::ToPixels(tabs_->TabHeight());
    // Three pixels are left free on each side of the page. With a largest page of 100x50 and a tab
    // row of 20, the strip is 106x76 and place_ becomes {3, 23, 103, 73}.
    const int width = int(largest.cx) + 6, height = tabRow + int(largest.cy) + 6;
    tabs_->Move(ToTwips(Margin), ToTwips(Margin), ToTwips(width), ToTwips(height));
    place_ = {3, tabRow + 3, 3 + largest.cx, tabRow + 3 + largest.cy};

    const dialogs::BaseUnits base = dialogs::BaseUnitsOf(font());
    const QSize button = dialogs::ToPixels(QSize(50, 14), base);
    int x = Margin + width;
    const int y = Margin + height + Margin;
    // Places buttons from right to left, starting at the strip's right edge, so Apply, Cancel, OK
    // in call order read OK, Cancel, Apply on screen. With x at 313 and buttons 75 wide, they land
    // at 238, 157 and 76, six pixels apart.
    const auto place = [&](std::unique_ptr<forms::CommandButton> &b, const QString &name, const QString &text,
                           std::function<void()> click) {
        x -= button.width();
        b = std::make_unique<forms::CommandButton>(forms::ControlParent(*this), name, text);
        b->Move(ToTwips(x), ToTwips(y), ToTwips(button.width()), ToTwips(button.height()));
        b->Click = std::move(click);
        x -= Margin - 1;
    };
    place(apply_, QStringLiteral("apply"), tr("&Apply"), [this] {
        // ApplyPages stops at the first failure, so the button's state is asked of the frame
        // afterwards instead of being assumed.
        frame_.ApplyPages();
        apply_->SetEnabled(frame_.ApplyEnabled());
    });
    place(cancel_, QStringLiteral("cancel"), tr("Cancel"), [this] {
        frame_.Cancel();
        Unload();
    });
    place(ok_, QStringLiteral("ok"), tr("OK"), [this] {
        frame_.Ok();
        Unload();
    });
    apply_->SetEnabled(false);
    frame_.changed = [this] { apply_->SetEnabled(frame_.ApplyEnabled()); };
    SetDefaultButton(ok_.get());
    SetCancelButton(cancel_.get());
    SetClientSize(ToTwips(Margin + width + Margin), ToTwips(y + button.height() + Margin));

    tabs_->Click = [this](int) { Activate(tabs_->Tab()); };
    // Comes last because activation can lead to CreateDialog, which needs tabs_ and place_.
    if (!frame_.Pages().empty())
        Activate(0);
}

void PropertyFrameView::Activate(int index)
{
    // Set before the frame is called, since CreateDialog reads it during that call.
    hosting_ = index;
    frame_.ActivatePage(index, *this, place_);
}

QWidget *PropertyFrameView::Widget(int id) const
{
    for (const auto &[model, controls] : dialogs_)
        if (QWidget *widget = controls->Widget(id))
            return widget;
    return nullptr;
}

bool PropertyFrameView::CreateDialog(dialogs::DialogModel &dialog)
{
    // Refuses a dialog before Form_Load has made the tabs, or when hosting_ names no tab.
    if (!tabs_ || hosting_ < 0 || hosting_ >= tabs_->Tabs())
        return false;
    setFont(dialogs::DialogFont(dialog.Template()));
    // The units come from the template's own font, so the controls' sizes match the text drawn in
    // them.
    const dialogs::BaseUnits base = dialogs::BaseUnitsOf(dialogs::DialogFont(dialog.Template()));
    dialogs_[&dialog] = std::make_unique<dialogs::ControlSet>(forms::ControlParent(tabs_->Page(hosting_)), dialog,
                                                              QPoint(int(place_.left), int(place_.top)), base);
    return true;
}

void PropertyFrameView::DestroyDialog(dialogs::DialogModel &dialog) { dialogs_.erase(&dialog); }

void PropertyFrameView::ShowDialog(dialogs::DialogModel &dialog, bool)
{
    // A tab's page shows while its tab is selected; the dialog's state is
    // brought up to date when it is shown.
    if (const auto it = dialogs_.find(&dialog); it != dialogs_.end())
        it->second->Refresh();
}

// Does nothing: CreateDialog has already put the controls at place_, which is the same for all
// pages.
void PropertyFrameView::MoveDialog(dialogs::DialogModel &, const RECT &) {}

HRESULT ShowPropertyFrame(QWidget *owner, const QString &caption, com::IUnknown *object, std::vector<GUID> pageClasses)
{
    PropertyFrame frame(object, std::move(pageClasses));
    const HRESULT opened = frame.Open();
    if (com::FAILED(opened))
        return opened;
    PropertyFrameView view(caption, frame);
    forms::ShowModal(view, owner);
    // Closes the frame while the view still exists to take the pages' calls. The view's destructor
    // closes it again, so Close must bear being repeated.
    frame.Close();
    return com::S_OK;
}

} // namespace filters
