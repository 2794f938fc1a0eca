/*
 * Shows a report a page at a time, carries its layout forward while the window is open, and prints
 * or exports it. Pages come from a run when there is one, else from a finished layout. A timer
 * calls LayOutMore, which first gets the rows where they are still to be read and then advances
 * the run a batch at a time; printing, export and layout() drive the same steps to the end through
 * FinishLayout. A run-time error in these steps is stored, the window closes, and ShowOver raises
 * the error after the modal call returns.
 */
#include "platform/report/preview.h"

#include "platform/report/data_source.h"
#include "platform/report/render.h"

#include "platform/core/clock.h"
#include "platform/core/runtime_error.h"
#include "platform/db/background_read.h"
#include "platform/forms/msgbox.h"
#include "platform/forms/show.h"
#include "platform/forms/twips.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <array>
#include <malloc.h>

namespace report {

namespace {

constexpr std::array ZoomSteps = {0.5, 0.75, 1.0, 1.5, 2.0};
// An index into ZoomSteps, not a factor: 2 picks 1.0. It has to move along when a step is added
// before it.
constexpr int NormalZoom = 2;
// Holds the buttons, which start at 60 and are 360 high, with 60 left below them.
constexpr int ToolbarHeight = 480; // twips
// How often the event loop looks whether a read apart has ended, in ms.
constexpr int ReadLook = 20;

bool AskPrinter(QPrinter &printer)
{
    QPrintDialog dialog(&printer);
    return dialog.exec() == QDialog::Accepted;
}

QString AskPdfPath(const QString &proposed)
{
    QFileDialog dialog(nullptr, QStringLiteral("Export PDF"), QDir::homePath(), QStringLiteral("PDF files (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog adds the suffix before it asks about replacing a file.
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(proposed);
    // Cancel gives an empty string, which cmdExport_Click takes as "do nothing".
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

// Runs a button's work; a run-time error goes to the common error box.
void Trapped(const std::function<void()> &work)
{
    try {
        work();
    } catch (const core::RuntimeError &e) {
        forms::ShowError(e);
    }
}

// Makes `preview` a window of `owner`'s window, which the window system then
// keeps it above, and centres it over that window; what does not fit on the
// screen moves in, the top left corner (title and buttons) last. The preview
// has no frame before it is shown: it will get one like its owner's.
void StandOver(Preview &preview, QWidget &owner)
{
    QWidget *window = owner.window();
    // setParent replaces the window flags, so the old ones are passed on; without Qt::Window the
    // preview would be drawn inside the owner instead of as a window.
    preview.setParent(window, preview.windowFlags() | Qt::Window);
    const QRect ownerFrame = window->frameGeometry();
    const QRect ownerInside = window->geometry();
    // The owner's frame widths stand in for the preview's: a frame top of 100 and an inside top of
    // 130 give a top border of 30.
    const QMargins border(ownerInside.left() - ownerFrame.left(), ownerInside.top() - ownerFrame.top(),
                          ownerFrame.right() - ownerInside.right(), ownerFrame.bottom() - ownerInside.bottom());
    QRect frame = preview.geometry() + border;
    frame.moveCenter(ownerFrame.center());
    const QRect screen = window->screen()->availableGeometry();
    // Right and bottom go first so that left and top win when the frame is too large. On a screen
    // from 0 to 1023, a frame 1200 wide at -88 moves to -176 by its right edge, then to 0 by its
    // left.
    frame.moveRight(std::min(frame.right(), screen.right()));
    frame.moveBottom(std::min(frame.bottom(), screen.bottom()));
    frame.moveLeft(std::max(frame.left(), screen.left()));
    frame.moveTop(std::max(frame.top(), screen.top()));
    // For a window, move() places the frame's corner, not the client area's, so the frame's corner
    // is what it gets.
    preview.move(frame.topLeft());
}

} // namespace

Preview::Preview(Layout layout) : Preview(std::move(layout), nullptr, nullptr, {}) {}

Preview::Preview(std::unique_ptr<LayoutRun> run) : Preview(Layout(), std::move(run), nullptr, {}) {}

// The layout passed on has no pages, just the caption and paper size, which the window needs
// before ReadRows makes the run.
Preview::Preview(const Design &design, std::function<void()> read)
    : Preview(Layout{design.Caption(), {design.page().Width(), design.page().Height()}, {}}, nullptr, &design,
              std::move(read))
{
}

Preview::Preview(const Design &design, const db::Connection &like, std::function<void(db::Connection &)> read)
    : Preview(Layout{design.Caption(), {design.page().Width(), design.page().Height()}, {}}, nullptr, &design, {},
              &like, std::move(read))
{
}

Preview::Preview(Layout layout, std::unique_ptr<LayoutRun> run, const Design *design, std::function<void()> read,
                 const db::Connection *like, std::function<void(db::Connection &)> apart)
    : forms::Window(QStringLiteral("ReportPreview")),
      ChoosePrinter(AskPrinter),
      ChoosePdfPath([this] { return AskPdfPath(ProposedPdfName(ReportCaption())); }),
      cmdFirst(*this, QStringLiteral("cmdFirst"), QStringLiteral("|<")),
      cmdPrevious(*this, QStringLiteral("cmdPrevious"), QStringLiteral("<")),
      cmdNext(*this, QStringLiteral("cmdNext"), QStringLiteral(">")),
      cmdLast(*this, QStringLiteral("cmdLast"), QStringLiteral(">|")),
      lblPage(*this, QStringLiteral("lblPage")),
      cmdZoomOut(*this, QStringLiteral("cmdZoomOut"), QStringLiteral("-")),
      cmdZoomIn(*this, QStringLiteral("cmdZoomIn"), QStringLiteral("+")),
      cmdPrint(*this, QStringLiteral("cmdPrint"), QStringLiteral("&Print...")),
      cmdExport(*this, QStringLiteral("cmdExport"), QStringLiteral("&Export PDF...")),
      cmdClose(*this, QStringLiteral("cmdClose"), QStringLiteral("&Close")),
      barLayout(*this, QStringLiteral("barLayout")),
      layout_(std::move(layout)),
      design_(design),
      read_(std::move(read)),
      like_(like),
      apart_(std::move(apart)),
      run_(std::move(run)),
      stepper_(new QTimer(this)),
      zoomStep_(NormalZoom),
      scroll_(new QScrollArea(this)),
      picture_(new QLabel)
{
    // Opens on its first page; raises what the run raises before.
    while (run_ && run_->ReadyPages() == 0)
        run_->Advance(ProgressStep);
    SetCaption(ReportCaption());
    SetClientSize(13500, 11250);
    int left = 60;
    for (forms::CommandButton *b : {&cmdFirst, &cmdPrevious, &cmdNext, &cmdLast}) {
        b->Move(left, 60, 450, 360);
        left += 480;
    }
    lblPage.Move(left + 60, 120, 1800, 300);
    cmdZoomOut.Move(left + 1920, 60, 450, 360);
    cmdZoomIn.Move(left + 2400, 60, 450, 360);
    cmdPrint.Move(left + 3000, 60, 1200, 360);
    cmdExport.Move(left + 4260, 60, 1500, 360);
    cmdClose.Move(left + 5820, 60, 1050, 360);
    SetCancelButton(&cmdClose);
    // Takes what is left of the row: left is 1980 after the four page buttons, so the bar starts
    // at 9000, is 4380 wide and ends 120 short of the client's right edge.
    barLayout.Move(left + 7020, 120, 13500 - 120 - (left + 7020), 240);
    barLayout.SetVisible(LayingOut());
    if (LayingOut()) {
        // The maximum is at least 1, also for a run of no rows; while rows are unread their number
        // is unknown, and ReadRows sets it later.
        barLayout.SetMax(run_ ? std::max(run_->RowCount(), 1) : 1);
        barLayout.SetValue(run_ ? run_->RowsDone() : 0);
        // A batch at a time between the user's own events.
        connect(stepper_, &QTimer::timeout, this, [this] {
            // The rows are read once the window is on the screen, saying so.
            if (Reading() && !(windowHandle() && windowHandle()->isExposed()))
                return;
            LayOutMore(ProgressStep);
        });
        // An interval of 0 fires each time the event loop has dealt with its waiting events, so
        // the buttons keep working between batches.
        stepper_->start(0);
    }

    // The handlers pass page and zoom numbers unchecked; ShowPage and SetZoom bring them into
    // range.
    cmdFirst.Click = [this] { ShowPage(0); };
    cmdPrevious.Click = [this] { ShowPage(page_ - 1); };
    cmdNext.Click = [this] { ShowPage(page_ + 1); };
    cmdLast.Click = [this] { ShowPage(PageCount() - 1); };
    cmdZoomOut.Click = [this] { SetZoom(zoomStep_ - 1); };
    cmdZoomIn.Click = [this] { SetZoom(zoomStep_ + 1); };
    cmdPrint.Click = [this] { cmdPrint_Click(); };
    cmdExport.Click = [this] { cmdExport_Click(); };
    cmdClose.Click = [this] { Unload(); };

    picture_->setObjectName(QStringLiteral("picPage"));
    // The scroll area takes ownership of the label, which was made without a parent.
    scroll_->setWidget(picture_);
    scroll_->setAlignment(Qt::AlignHCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    Refresh();
}

Preview::~Preview() = default;

double Preview::Zoom() const { return ZoomSteps[size_t(zoomStep_)]; }

QString Preview::ReportCaption() const { return run_ ? run_->Caption() : layout_.caption; }

QSize Preview::Paper() const { return run_ ? run_->Paper() : layout_.paper; }

// Also false once the preview has dropped its run and its reads, which is what ends the loop in
// FinishLayout after a close.
bool Preview::LayingOut() const { return Reading() || (run_ && !run_->Done()); }

int Preview::PageCount() const { return run_ ? run_->ReadyPages() : Reading() ? 0 : int(layout_.pages.size()); }

const Layout &Preview::layout()
{
    // Takes the run's pages at the first call; later calls find them in layout_ and do not take
    // them again. When the layout failed, layout_ is returned as it stands.
    if (FinishLayout() && run_ && layout_.pages.empty())
        layout_ = run_->Take();
    return layout_;
}

// Needs a page to show: without a run, at() throws when there are none, so Refresh checks
// PageCount first.
Page Preview::PageShown() const { return run_ ? run_->ShownPage(page_) : layout_.pages.at(size_t(page_)); }

void Preview::Refresh()
{
    UpdateControls();
    if (PageCount() == 0) {
        picture_->clear();
        return;
    }
    picture_->setPixmap(QPixmap::fromImage(RenderPage(PageShown(), Paper(), Zoom())));
    // The scroll area does not resize its widget, so the label must take the size of the new
    // picture itself, after a zoom as well.
    picture_->adjustSize();
}

void Preview::RaiseLayoutError() const
{
    if (layoutError_)
        std::rethrow_exception(layoutError_);
}

void Preview::ShowPage(int index)
{
    // With no pages the upper bound below would be -1, under the lower bound 0, which std::clamp
    // does not allow.
    if (PageCount() == 0)
        return;
    // Of three pages, index -1 shows page 0 and index 5 shows page 2.
    page_ = std::clamp(index, 0, PageCount() - 1);
    Refresh();
}

void Preview::SetZoom(int step)
{
    zoomStep_ = std::clamp(step, 0, int(ZoomSteps.size()) - 1);
    Refresh();
}

void Preview::UpdateControls()
{
    // -1 when there is no page, which keeps Print and Export off unless rows are still being read;
    // then they are on, since FinishLayout completes the read first.
    const int last = PageCount() - 1;
    cmdPrint.SetEnabled(last >= 0 || Reading());
    cmdExport.SetEnabled(last >= 0 || Reading());
    if (Reading()) {
        lblPage.SetCaption(QStringLiteral("Reading..."));
        for (forms::CommandButton *b : {&cmdFirst, &cmdPrevious, &cmdNext, &cmdLast})
            b->SetEnabled(false);
        return;
    }
    // The total is not known before the last row is laid out.
    lblPage.SetCaption(QStringLiteral("Page %1 of %2")
                           .arg(page_ + 1)
                           .arg(LayingOut() ? QStringLiteral("?") : QString::number(last + 1)));
    cmdFirst.SetEnabled(page_ > 0);
    cmdPrevious.SetEnabled(page_ > 0);
    cmdNext.SetEnabled(page_ < last);
    cmdLast.SetEnabled(page_ < last);
    cmdZoomOut.SetEnabled(zoomStep_ > 0);
    cmdZoomIn.SetEnabled(zoomStep_ < int(ZoomSteps.size()) - 1);
}

// Call it from inside a catch block only: elsewhere std::current_exception() is null and the error
// would be lost. The error is stored before the window closes, so it is there for
// RaiseLayoutError.
void Preview::Fail()
{
    // Shown to the user by whoever asked for the preview, once it has closed.
    layoutError_ = std::current_exception();
    Unload();
}

// With a read apart, one call starts it, later ones return true while it runs, and the one that
// finds it ended goes on to the layout. A read on this thread is done within one call. On true,
// the caller must ask Reading() again before it uses run_.
bool Preview::ReadRows()
{
    try {
        if (apart_) {
            // What the user sees while the rows are read is drawn before.
            repaint();
            reading_ = std::make_unique<db::BackgroundRead>(*like_, std::move(apart_));
            // Cleared after reading_ is set, so Reading() stays true across the handover and the
            // read is started once.
            apart_ = nullptr;
            stepper_->setInterval(ReadLook);
            return true;
        }
        if (reading_) {
            if (!reading_->Done())
                return true;
            // Moving it out makes Reading() false from here on, and the read is destroyed at the
            // end of this block whether or not it raises.
            const std::unique_ptr<db::BackgroundRead> read = std::move(reading_);
            stepper_->setInterval(0);
            read->RaiseError();
        } else {
            const std::function<void()> read = std::move(read_);
            // Cleared before the call, so a timer tick that comes while `read` runs finds nothing
            // to lay out and does not start it again.
            read_ = nullptr;
            repaint();
            read();
        }
        // design_ is set here, as the constructors that pass a read pass a design too. The
        // report's time is taken after the rows are read.
        run_ = std::make_unique<LayoutRun>(*design_, core::Now());
        while (run_->ReadyPages() == 0)
            run_->Advance(ProgressStep);
    } catch (const core::RuntimeError &) {
        Fail();
        return false;
    }
    barLayout.SetMax(std::max(run_->RowCount(), 1));
    return true;
}

bool Preview::LayOutMore(int rows)
{
    // Remembered before ReadRows changes the answer: the call that completes the read must draw
    // the first page, while later batches update just the controls.
    const bool first = Reading();
    if (first) {
        if (!ReadRows())
            return false;
        // The read apart has not ended, so run_ is still null and must not be touched below.
        if (Reading())
            return true;
    } else if (!LayingOut()) {
        return true;
    } else {
        try {
            run_->Advance(rows);
        } catch (const core::RuntimeError &) {
            // Closing can drop run_, so this returns at once without using it.
            Fail();
            return false;
        }
    }
    barLayout.SetValue(run_->RowsDone());
    if (!run_->Done()) {
        // The first page once the rows are read; else the pages laid out so far.
        if (first)
            Refresh();
        else
            UpdateControls();
        return true;
    }
    stepper_->stop();
    barLayout.SetVisible(false);
    // The page shown gets its total pages.
    Refresh();
    return true;
}

bool Preview::FinishLayout()
{
    while (LayingOut()) {
        // Blocks on the read instead of spinning on Done(); the LayOutMore that follows picks up
        // the result.
        if (reading_)
            reading_->Wait();
        if (!LayOutMore(ProgressStep))
            return false;
        // This loop does not go back to the event loop, so the bar is painted directly or it would
        // seem to stand still.
        barLayout.widget()->repaint();
    }
    // Also false when an earlier batch failed and the loop had nothing left to do.
    return !layoutError_;
}

void Preview::Form_Unload(int & /*cancel*/)
{
    // Stops the layout and gives back what it and the shown page took.
    stepper_->stop();
    read_ = nullptr;
    apart_ = nullptr;
    // Cancels the query of a read apart, and drops what it raised.
    reading_.reset();
    run_.reset();
    // The caption and paper stay because ReportCaption and Paper fall back on them once run_ is
    // gone.
    layout_ = Layout{layout_.caption, layout_.paper, {}};
    picture_->clear();
    // Comes last, as only memory already freed can go back to the system.
    GiveBackFreedMemory();
}

void Preview::resizeEvent(QResizeEvent *event)
{
    forms::Window::resizeEvent(event);
    const int top = forms::ToPixels(ToolbarHeight);
    // A window lower than the toolbar gives the page area height 0, not a negative one.
    scroll_->setGeometry(0, top, width(), std::max(0, height() - top));
}

void Preview::cmdPrint_Click()
{
    Trapped([this] {
        // Comes before the dialog: when the layout fails the preview closes, and the user is not
        // asked for a printer.
        if (!FinishLayout())
            return;
        QPrinter printer(QPrinter::HighResolution);
        if (!ChoosePrinter(printer))
            return;
        if (run_)
            Print(*run_, printer);
        else
            Print(layout_, printer);
    });
}

void Preview::cmdExport_Click()
{
    Trapped([this] {
        if (!FinishLayout())
            return;
        const QString path = ChoosePdfPath();
        if (path.isEmpty())
            return;
        if (run_)
            report::ExportPdf(*run_, WithPdfSuffix(path));
        else
            report::ExportPdf(layout_, WithPdfSuffix(path));
    });
}

void GiveBackFreedMemory() { malloc_trim(0); }

QString ProposedPdfName(const QString &caption)
{
    // Trims the ends and turns each run of white space, line breaks included, into one space, so
    // that "Sales  1/2: May" becomes "Sales 1_2_ May.pdf".
    QString name = caption.simplified();
    for (QChar &c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' ||
            c == u'|' || c.category() == QChar::Other_Control)
            c = u'_';
    }
    // An empty caption gives "Report.pdf", and ".x" gives "Report.x.pdf", as a leading dot would
    // hide the file on Unix systems.
    if (name.isEmpty() || name.startsWith(u'.'))
        name.prepend(QStringLiteral("Report"));
    return WithPdfSuffix(name);
}

QString WithPdfSuffix(const QString &path)
{
    // "a.PDF" stays as it is, while "a.txt" becomes "a.txt.pdf".
    return path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".pdf");
}

namespace {

void ShowOver(Preview &preview, QWidget *owner)
{
    if (owner)
        StandOver(preview, *owner);
    // Returns when the preview has closed; only then is a stored error raised, so the caller
    // handles it with the window gone.
    forms::ShowModal(preview, owner);
    preview.RaiseLayoutError();
}

} // namespace

void ShowPreview(const Design &design, QWidget *owner)
{
    // The constructor lays out the first page, so an error there leaves before ShowOver is
    // reached.
    Preview preview(std::make_unique<LayoutRun>(design, core::Now()));
    ShowOver(preview, owner);
}

void ShowPreview(const Design &design, const std::function<void()> &read, QWidget *owner)
{
    Preview preview(design, read);
    ShowOver(preview, owner);
}

void ShowPreview(const Design &design, const db::Connection &like, const std::function<void(db::Connection &)> &read,
                 QWidget *owner)
{
    Preview preview(design, like, read);
    ShowOver(preview, owner);
}

} // namespace report
