#pragma once

#include "platform/report/layout.h"

#include "platform/forms/activation.h"
#include "platform/forms/buttons.h"
#include "platform/forms/label.h"
#include "platform/forms/progress_bar.h"
#include "platform/forms/window.h"

#include <exception>
#include <functional>
#include <memory>

class QLabel;
class QPrinter;
class QScrollArea;
class QTimer;

namespace db {
class BackgroundRead;
class Connection;
} // namespace db

// Ownership: a Preview owns its layout (taken by value) or its run, and its
// widgets. A run, and a preview that reads its rows, borrow the design and
// its data source until the preview is closed; one that reads them on a
// connection of its own borrows the one it is opened like for its
// constructor only, and owns its read (db::BackgroundRead). ShowPreview borrows the
// design and the owner for the call; while the preview is shown it is a Qt
// child window of the owner's window.

namespace report {

class Design;

// The modal preview of a report, titled with its caption: one page at a
// time with page navigation and zoom, and buttons that print the report or
// export it as a PDF file. Errors of printing and export show the common
// error box; the preview stays open. Given a run that is not done, it shows
// the pages as they are laid out, a batch of rows at a time from the event
// loop, with a progress bar, the page total read "?"; when the run is done
// the bar goes and the page shown is drawn again with the total pages. A
// run's preview keeps only the page it shows, laid out again from the run
// when it is shown, and Print and Export PDF lay its pages out again one at
// a time, after the rest of the layout. Closing the preview stops the run.
class Preview : public forms::Window {
public:
    explicit Preview(Layout layout);
    // Lays out the run's first page before anything is shown, and raises
    // what LayOut raises on the way.
    explicit Preview(std::unique_ptr<LayoutRun> run);
    // Opens before the report's rows are read: shown, it says so, calls
    // `read` (which readies the design's data source) from the event loop,
    // then lays `design` out as a run. Closed before, it reads nothing.
    Preview(const Design &design, std::function<void()> read);
    // The same, `read` given a connection of its own opened like `like` on a
    // thread of its own (db::BackgroundRead), the window live meanwhile:
    // Close while it reads cancels its query in the database, and the
    // preview closes as before the rows were read, with no error.
    Preview(const Design &design, const db::Connection &like, std::function<void(db::Connection &)> read);
    // Stops a read apart that is still running.
    ~Preview() override;

    // The whole layout: the rest is laid out first when the run is not done,
    // and a run's pages are then kept, all at once.
    const Layout &layout();
    // Whether the rows are still to be read.
    bool Reading() const { return read_ || apart_ || reading_; }
    // Whether pages are still being laid out (or the rows read).
    bool LayingOut() const;
    // The pages that can be shown now.
    int PageCount() const;
    int CurrentPage() const { return page_; } // from 0
    // The page shown, as it is drawn: its page codes filled in as far as known.
    Page PageShown() const;
    // Shows page `index`, kept within the pages that can be shown.
    void ShowPage(int index);
    double Zoom() const;
    // Raises the run-time error that ended the layout and closed the preview, if one did.
    void RaiseLayoutError() const;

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
    forms::ProgressBar barLayout;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void Form_Unload(int &cancel) override;

private:
    void cmdPrint_Click();
    void cmdExport_Click();
    Preview(Layout layout, std::unique_ptr<LayoutRun> run, const Design *design, std::function<void()> read,
            const db::Connection *like = nullptr, std::function<void(db::Connection &)> apart = {});
    QString ReportCaption() const;
    QSize Paper() const;
    void SetZoom(int step);
    void Refresh();
    void UpdateControls();
    // Reads the rows, or starts or looks at their read apart, then lays out
    // the first page once they are read; false when that raised.
    bool ReadRows();
    // Lays out up to `rows` more rows of the run, after the rows are read;
    // false when that raised (the preview then closes and keeps the error).
    bool LayOutMore(int rows);
    void Fail();
    bool FinishLayout();

    Layout layout_;
    const Design *design_;
    std::function<void()> read_;
    const db::Connection *like_;
    std::function<void(db::Connection &)> apart_; // a read apart, not started
    std::unique_ptr<db::BackgroundRead> reading_; // the read apart, started
    std::unique_ptr<LayoutRun> run_;
    std::exception_ptr layoutError_;
    QTimer *stepper_;
    int page_ = 0;
    int zoomStep_;
    QScrollArea *scroll_;
    QLabel *picture_;
};

// Hands the heap that a closed report freed (its pages, its rows) back to
// the system, rather than keeping it for the next report: the preview does on
// Close, and a caller whose rows outlive the preview does once they are gone.
void GiveBackFreedMemory();

// The file name the Export PDF dialog proposes for a report captioned
// `caption`: the caption with ".pdf", each mark that a file name on the
// desk's systems cannot hold made "_".
QString ProposedPdfName(const QString &caption);

// `path` with ".pdf" added when it does not end so (in any letter case).
QString WithPdfSuffix(const QString &path);

// Lays `design` out at the time of core::Now() and shows it in a modal
// preview over `owner`'s window: transient for it and centred over it, kept
// on its screen (nullptr: a window of its own, placed by the system). The
// preview opens once its first page is laid out (a report of ProgressStep
// rows or fewer, once it is laid out whole) and lays out the rest while it
// is shown. Returns when the preview is closed. Raises what LayOut raises:
// before the preview is shown when the first rows raise it, else once the
// preview has closed on it.
void ShowPreview(const Design &design, QWidget *owner = forms::ActiveWindow());

// The same for a report whose rows take a while to read: the preview opens
// at once and says it reads them, `read` readies the design's data source
// once it is shown, and closing it before stops the run. Raises what read
// and LayOut raise once the preview has closed on it.
void ShowPreview(const Design &design, const std::function<void()> &read, QWidget *owner = forms::ActiveWindow());

// The same with the rows read apart, on a connection opened like `like`
// (see Preview): Close while they are read cancels the query, and ShowPreview
// then returns without raising.
void ShowPreview(const Design &design, const db::Connection &like, const std::function<void(db::Connection &)> &read,
                 QWidget *owner = forms::ActiveWindow());

} // namespace report
