#pragma once

#include "platform/report/layout.h"

#include "platform/forms/activation.h"
#include "platform/forms/buttons.h"
#include "platform/forms/label.h"
#include "platform/forms/window.h"

#include <functional>

class QLabel;
class QPrinter;
class QScrollArea;

// Ownership: a Preview owns its layout (taken by value) and its widgets.
// ShowPreview borrows the design and the owner for the call; while the
// preview is shown it is a Qt child window of the owner's window.

namespace report {

class Design;

// The modal preview of a laid-out report, titled with its caption: one page
// at a time with page navigation and zoom, and buttons that print the report
// or export it as a PDF file. Errors of printing and export show the common
// error box; the preview stays open.
class Preview : public forms::Window {
public:
    explicit Preview(Layout layout);

    const Layout &layout() const { return layout_; }
    int CurrentPage() const { return page_; } // from 0
    // Shows page `index`, kept within the report's pages.
    void ShowPage(int index);
    double Zoom() const;

    // The dialogs behind Print and Export PDF; tests replace them. The printer
    // chooser returns false when the user cancels, the path chooser "". The
    // export dialog proposes ProposedPdfName of the caption; a path chosen
    // without ".pdf" gets it.
    std::function<bool(QPrinter &)> ChoosePrinter;
    std::function<QString()> ChoosePdfPath;

    forms::CommandButton cmdFirst;
    forms::CommandButton cmdPrevious;
    forms::CommandButton cmdNext;
    forms::CommandButton cmdLast;
    forms::Label lblPage;
    forms::CommandButton cmdZoomOut;
    forms::CommandButton cmdZoomIn;
    forms::CommandButton cmdPrint;
    forms::CommandButton cmdExport;
    forms::CommandButton cmdClose;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void cmdPrint_Click();
    void cmdExport_Click();
    void SetZoom(int step);
    void Refresh();

    Layout layout_;
    int page_ = 0;
    int zoomStep_;
    QScrollArea *scroll_;
    QLabel *picture_;
};

// The file name the Export PDF dialog proposes for a report captioned
// `caption`: the caption with ".pdf", each mark that a file name on the
// desk's systems cannot hold made "_".
QString ProposedPdfName(const QString &caption);

// `path` with ".pdf" added when it does not end so (in any letter case).
QString WithPdfSuffix(const QString &path);

// Lays `design` out at the time of core::Now() and shows it in a modal
// preview over `owner`'s window: transient for it and centred over it, kept
// on its screen (nullptr: a window of its own, placed by the system). Returns
// when the preview is closed. While a report of more than ProgressStep rows is
// laid out, a window with a progress bar shows how far it has come. Raises
// what LayOut raises, before the preview is shown.
void ShowPreview(const Design &design, QWidget *owner = forms::ActiveWindow());

} // namespace report
