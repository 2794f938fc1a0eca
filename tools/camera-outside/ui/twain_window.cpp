/*
 * Builds a fixed-size window and turns what the user does in it into numbered events for one sink.
 * Buttons, thumbnails and a timer all report through Raise, which passes a control number, an
 * action and two values. For buttons the action is 1 on entering, 2 on leaving and 3 on a click.
 * Thumbnail kinds are kept in a vector that runs parallel to the list's rows, so the two must grow
 * together.
 */
#include "tools/camera-outside/ui/twain_window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace camera_outside {

namespace {

constexpr int ThumbnailKindRole = Qt::UserRole + 1;
constexpr int ClipKind = 3;

} // namespace

TwainWindow::TwainWindow(const QStringList &captions, const QString &logo, int logoX, int logoY, bool download)
{
    setObjectName("TwainWindow");
    setWindowTitle("TWAIN");
    setFixedSize(520, 440);
    // Placed before it is shown: the control turns its client coordinates
    // into screen ones once, at its creation.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    auto *frame = new QLabel(this);
    // Two pixels wider than the video on each side: 8, 8, 356 by 292, which leaves a black border
    // around it.
    frame->setGeometry(VideoArea().adjusted(-2, -2, 2, 2));
    frame->setStyleSheet("background: black");
    int row = 0;
    // Rows 0 to 4 raise controls 1 to 5. A caption missing from the list becomes an empty string.
    for (int i = 0; i < 5; ++i)
        AddButton(captions.value(i), i == 4 ? 5 : i + 1, row++);
    if (download) {
        AddButton("Download", 9, row++);
        AddButton("Save All", 10, row++);
    }
    // The row follows the buttons above: y is 10 + 5 * 34 = 180 without the download pair and 248
    // with it.
    AddButton("Video", 11, row++);
    if (!logo.isEmpty()) {
        auto *picture = new QLabel(this);
        picture->setPixmap(QPixmap(logo));
        picture->move(logoX, logoY);
    }
    thumbnails_ = new QListWidget(this);
    thumbnails_->setObjectName("Thumbnails");
    thumbnails_->setViewMode(QListView::IconMode);
    thumbnails_->setIconSize(QSize(64, 48));
    thumbnails_->setFlow(QListView::LeftToRight);
    thumbnails_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    thumbnails_->setGeometry(10, 310, 500, 96);
    // Qt emits itemEntered only while mouse tracking is on.
    thumbnails_->setMouseTracking(true);
    thumbnails_->installEventFilter(this);
    connect(thumbnails_, &QListWidget::itemEntered, this, [this](QListWidgetItem *item) {
        const int index = thumbnails_->row(item);
        // Here the action carries the thumbnail's kind, and the values are its position counted
        // from 1 and the total.
        Raise(12, item->data(ThumbnailKindRole).toInt(), index + 1, thumbnails_->count());
    });
    connect(thumbnails_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        if (item->data(ThumbnailKindRole).toInt() != ClipKind)
            return;
        // The clip's number counts only clips before it, from 0: with kinds 1, 3, 1, 3 a double
        // click on the last row raises clip 1.
        int clip = 0;
        for (int i = 0; i < thumbnails_->row(item); ++i)
            clip += kinds_[static_cast<size_t>(i)] == ClipKind ? 1 : 0;
        Raise(14, 3, clip);
    });
    status_ = new QLabel(this);
    status_->setObjectName("Status");
    status_->setGeometry(10, 412, 500, 20);
    // The control checks the camera on this event.
    cameraCheck_.setInterval(500);
    connect(&cameraCheck_, &QTimer::timeout, this, [this] { Raise(8, 0); });
    cameraCheck_.start();
}

QPushButton *TwainWindow::AddButton(const QString &caption, int control, int row)
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(QString("Button%1").arg(control));
    b->setGeometry(376, 10 + row * 34, 134, 28);
    b->installEventFilter(this);
    // The event filter finds a button's control number here, and SetState walks the same map to
    // enable buttons.
    controls_[b] = control;
    connect(b, &QPushButton::clicked, this, [this, control] { Raise(control, 3); });
    return b;
}

bool TwainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == thumbnails_ && event->type() == QEvent::Leave)
        Raise(13, 0);
    const auto it = controls_.find(watched);
    if (it != controls_.end()) {
        if (event->type() == QEvent::Enter)
            Raise(it->second, 1);
        else if (event->type() == QEvent::Leave)
            Raise(it->second, 2);
    }
    // The base class does not consume the event, so the widget still handles it after it has been
    // reported.
    return QWidget::eventFilter(watched, event);
}

void TwainWindow::Raise(int control, int action, int value1, int value2)
{
    // Events are dropped until a sink is set, including those of the timer, which starts in the
    // constructor.
    if (sink_)
        sink_(control, action, value1, value2);
}

void TwainWindow::AddThumbnail(const QImage &picture, int kind)
{
    // Scaled to exactly 64 by 48 without keeping proportions, so a 352x288 picture is slightly
    // stretched in width.
    auto *item = new QListWidgetItem(QIcon(QPixmap::fromImage(picture.scaled(64, 48))), QString());
    item->setData(ThumbnailKindRole, kind);
    thumbnails_->addItem(item);
    kinds_.push_back(kind);
    // The newest picture is the one selected for a transfer.
    thumbnails_->clearSelection();
    item->setSelected(true);
}

void TwainWindow::SetState(int state)
{
    // State 2 enables every button, state 5 only control 5, and other states none.
    const bool ready = state == 2;
    for (const auto &[object, control] : controls_)
        static_cast<QPushButton *>(object)->setEnabled(ready || (state == 5 && control == 5));
    status_->setText(state == 5 ? "Camera absent" : state == 4 ? "Busy" : "");
}

// Tips share the status line with SetState, so whichever is called later replaces the other's
// text.
void TwainWindow::SetTip(const QString &text) { status_->setText(text); }

std::vector<int> TwainWindow::SelectedRows() const
{
    // Rows come out in list order, whatever the order in which they were selected.
    std::vector<int> rows;
    for (int i = 0; i < thumbnails_->count(); ++i) {
        if (thumbnails_->item(i)->isSelected())
            rows.push_back(i);
    }
    return rows;
}

} // namespace camera_outside
