// A picker typed over by a person: the part of the date or time clicked is
// the part the keys replace, each part is taken as typed, and a date that
// cannot be is refused with a message and never moved.

#include "platform/forms/date_time_picker.h"
#include "platform/forms/msgbox.h"
#include "platform/forms/testing.h"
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
    // The picker's text sits in a line edit inside its widget. A failed ASSERT leaves only this
    // function, so the calling test goes on.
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
    // Without an active window there may be no focus widget for the keys to go to.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.DTPFrom.SetValue(QDate(2026, 12, 24));
    w.DTPTime.SetValue(QTime(14, 5));
    struct Case {
        const char *what;
        Control &picker;
        int from, count;
        const char *keys;
        // A test of the result rather than an expected value, because the two pickers hold
        // different types.
        std::function<bool()> took;
    };
    // The cases share the pickers and run in order: the first turns 24 Dec into 1 Dec, and the
    // second expects that day 1 to survive the new year.
    const Case cases[] = {
        {"the day", w.DTPFrom, 0, 2, "01", [&] { return w.DTPFrom.Value() == QDate(2026, 12, 1); }},
        {"the year", w.DTPFrom, 7, 4, "2025", [&] { return w.DTPFrom.Value() == QDate(2025, 12, 1); }},
        {"the minutes", w.DTPTime, 3, 2, "30", [&] { return w.DTPTime.Value() == QTime(14, 30); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ClickOnText(c.picker, c.from, c.count);
        QTest::keyClicks(QApplication::focusWidget(), c.keys);
        // Leaves the picker, so that the next case has to enter it again with its own click.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(c.took());
    }
}

// Where each part of "dd MMM yyyy" stands in the text.
struct Part {
    int from, count;
};
// In "24 Dec 2026" the day takes characters 0 and 1, the month 3 to 5 and the year 7 to 10, with
// blanks at 2 and 6.
constexpr Part Day{0, 2}, Month{3, 3}, Year{7, 4};

TEST(PickerInput, EachPartIsTakenAsTypedAndAnImpossibleDateRefused)
{
    PickerWindow w;
    w.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // One step of a case: click this part, then type these keys.
    struct Typed {
        Part part;
        const char *keys;
    };
    // The order of steps matters: 31 typed before Feb is refused, since 31 Dec is a date and 31
    // Feb is not, while 28 and then month 2 gives 28 Feb. The leap day cases differ in the year
    // alone: 2025 has no 29 Feb, 2028 has one.
    const struct {
        const char *what;
        QDate start;
        // A step need not stop at its part: "01 Nov 2025" typed from the day fills the whole date,
        // as each blank moves on to the next part.
        std::vector<Typed> typed;
        QDate expected;
        QString refusal; // empty when none
    } cases[] = {
        {"a day, then a month without it",
         QDate(2026, 12, 24),
         {{Day, "31"}, {Month, "Feb"}},
         QDate(2026, 12, 31),
         QStringLiteral("31 Feb 2026 is not a date: the date stays 31 Dec 2026.")},
        {"the month by one digit", QDate(2026, 12, 24), {{Month, "2"}}, QDate(2026, 2, 24), {}},
        {"the month by two digits", QDate(2026, 12, 24), {{Month, "02"}}, QDate(2026, 2, 24), {}},
        {"the month 11", QDate(2026, 3, 24), {{Month, "11"}}, QDate(2026, 11, 24), {}},
        {"a month by name in small letters", QDate(2026, 12, 10), {{Month, "feb"}}, QDate(2026, 2, 10), {}},
        {"a month by its first letters", QDate(2026, 12, 31), {{Month, "Jul"}}, QDate(2026, 7, 31), {}},
        {"a named month without the day",
         QDate(2026, 12, 31),
         {{Month, "Jun"}},
         QDate(2026, 12, 31),
         QStringLiteral("31 Jun 2026 is not a date: the date stays 31 Dec 2026.")},
        {"a day the month has not",
         QDate(2026, 2, 10),
         {{Day, "31"}},
         QDate(2026, 2, 10),
         QStringLiteral("31 Feb 2026 is not a date: the date stays 10 Feb 2026.")},
        {"day zero",
         QDate(2026, 12, 24),
         {{Day, "00"}},
         QDate(2026, 12, 24),
         QStringLiteral("00 Dec 2026 is not a date: the date stays 24 Dec 2026.")},
        {"a day of one digit", QDate(2026, 12, 24), {{Day, "5"}}, QDate(2026, 12, 5), {}},
        {"a year without the leap day",
         QDate(2024, 2, 29),
         {{Year, "2025"}},
         QDate(2024, 2, 29),
         QStringLiteral("29 Feb 2025 is not a date: the date stays 29 Feb 2024.")},
        {"a year with it", QDate(2024, 2, 29), {{Year, "2028"}}, QDate(2028, 2, 29), {}},
        {"the day first, then the month", QDate(2026, 12, 24), {{Day, "28"}, {Month, "2"}}, QDate(2026, 2, 28), {}},
        {"a whole date, the blanks moving on", QDate(2026, 12, 24), {{Day, "01 Nov 2025"}}, QDate(2025, 11, 1), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so a message scripted for one cannot serve another.
        ScriptedMessageBoxes boxes;
        // Scripted before the typing, because the refusal may appear while the keys are still
        // being sent.
        if (!c.refusal.isEmpty())
            boxes.Expect({c.refusal, VbOK, VbExclamation});
        // Undoes what the case before left in the shared picker.
        w.DTPFrom.SetValue(c.start);
        for (const Typed &t : c.typed) {
            ClickOnText(w.DTPFrom, t.part.from, t.part.count);
            // The keys go to whichever widget the click gave the focus, as they would for a
            // person.
            QTest::keyClicks(QApplication::focusWidget(), t.keys);
        }
        // Read without leaving the picker, so a lone "2" must by now count as February and a lone
        // "5" as the fifth. After a refusal the expected value is the last date that was accepted,
        // not always the start: 31 Dec in the first case, which began at 24 Dec.
        EXPECT_EQ(w.DTPFrom.Value(), c.expected);
    }
}

} // namespace
} // namespace forms::testing
