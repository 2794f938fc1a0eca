#pragma once

// The user-interface stand-in's window: the video view, the buttons, the
// thumbnails and a status line, raising the TWAIN control's events.

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>

namespace camera_outside {

class TwainWindow : public QWidget {
public:
    // An event: control number, action, two values.
    using EventSink = std::function<void(int control, int action, int value1, int value2)>;

    TwainWindow(const QStringList &captions, const QString &logo, int logoX, int logoY, bool download);

    void SetEventSink(EventSink sink) { sink_ = std::move(sink); }
    QRect VideoArea() const { return QRect(10, 10, 352, 288); }
    void AddThumbnail(const QImage &picture, int kind);
    void SetState(int state);
    void SetTip(const QString &text);
    std::vector<int> SelectedRows() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPushButton *AddButton(const QString &caption, int control, int row);
    void Raise(int control, int action, int value1 = 0, int value2 = 0);

    EventSink sink_;
    std::map<QObject *, int> controls_;
    std::vector<int> kinds_;
    QListWidget *thumbnails_;
    QLabel *status_;
    QTimer cameraCheck_;
};

} // namespace camera_outside
