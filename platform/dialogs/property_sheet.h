#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <vector>

#include "platform/dialogs/window_styles.h"

namespace dialogs {

class DialogModel;

// A property sheet: pages behind tabs, each page a dialog model of its own.
// A page is initialised the first time its tab shows, as the platform
// makes a page's window then; a page hears when it comes to the front and
// when it leaves it; Apply and Cancel reach only the pages that were
// initialised. The sheet does not own its pages. Its window's styles start
// as a top-level window's; one made inside a dialog is given WS_CHILD.
class PropertySheet : public StyledWindow {
public:
    // Pixels between the sheet's edge and its tabs.
    static constexpr int Margin = 7;

    // withButtons: OK, Cancel and Apply under the pages; a sheet shown
    // inside a dialog has none.
    explicit PropertySheet(bool withButtons = true) : withButtons_(withButtons) {}

    bool WithButtons() const { return withButtons_; }

    void AddPage(DialogModel &page, const QString &title);
    int Pages() const { return int(pages_.size()); }
    DialogModel &Page(int index) const { return *pages_.at(index).page; }
    QString Title(int index) const { return pages_.at(index).title; }
    void SetTitle(int index, const QString &title) { pages_.at(index).title = title; }

    // The page shown, -1 before the first Activate.
    int Active() const { return active_; }
    void Activate(int index);

    // The sheet's buttons: OK applies and closes, Cancel cancels and closes;
    // closing is the view's business.
    void Apply();
    void Ok() { Apply(); }
    void Cancel();

    // Where the sheet goes so that its tabs cover a frame of this place:
    // its top-left corner a margin up and left of the frame's.
    static QPoint PlaceOver(const QRect &frame) { return frame.topLeft() - QPoint(Margin, Margin); }

private:
    struct Entry {
        DialogModel *page;
        QString title;
    };
    void Notify(int kind);

    std::vector<Entry> pages_;
    int active_ = -1;
    bool withButtons_;
};

} // namespace dialogs
