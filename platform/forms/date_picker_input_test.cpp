// A picker typed over by a person: the part of the date or time clicked is
// the part the keys replace.

#include "platform/forms/date_time_picker.h"
#include "platform/forms/window.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace forms::testing {
namespace {

class PickerWindow : public Window {
public:
    PickerWindow() : Window("frmPickers")
    {
        SetClientSize(6000, 2000);
        DTPFrom.Move(240, 240, 1935, 315);
        DTPTime.Move(240, 840, 1935, 315);
    }
    DatePicker DTPFrom{*this, "DTPFrom"};
    TimePicker DTPTime{*this, "DTPTime"};
};

// Clicks the text of a picker at the middle of the given characters.
void ClickOnText(Control &picker, int from, int count)
{
    auto *box = picker.widget()->findChild<QLineEdit *>();
    ASSERT_NE(box, nullptr);
    const QFontMetrics metrics(box->font());
    const QString text = box->text();
    // The text starts a frame's width and a small margin in from the left.
    const int x = box->contentsRect().left() + 2 + metrics.horizontalAdvance(text.left(from)) +
                  metrics.horizontalAdvance(text.mid(from, count)) / 2;
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(x, box->height() / 2));
}

TEST(PickerInput, TheClickedPartIsThePartTheKeysReplace)
{
    PickerWindow w;
    w.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.DTPFrom.SetValue(QDate(2026, 12, 24));
    w.DTPTime.SetValue(QTime(14, 5));
    struct Case {
        const char *what;
        Control &picker;
        int from, count;
        const char *keys;
        std::function<bool()> took;
    };
    const Case cases[] = {
        {"the day", w.DTPFrom, 0, 2, "01", [&] { return w.DTPFrom.Value() == QDate(2026, 12, 1); }},
        {"the year", w.DTPFrom, 7, 4, "2025", [&] { return w.DTPFrom.Value() == QDate(2025, 12, 1); }},
        {"the minutes", w.DTPTime, 3, 2, "30", [&] { return w.DTPTime.Value() == QTime(14, 30); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ClickOnText(c.picker, c.from, c.count);
        QTest::keyClicks(QApplication::focusWidget(), c.keys);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(c.took());
    }
}

} // namespace
} // namespace forms::testing
