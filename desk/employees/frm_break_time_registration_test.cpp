/*
 * Drives the break registration window the way a user does and checks both what it shows and the
 * rows it leaves in EmpRegistration. The fixture fixes the clock at 09:00, inserts two employees
 * and shows the window; a test then picks, scans or types a number, presses Save and reads the
 * table back as text. Lunch breaks (tracking code 1) and exit permits (code 2) have tests of their
 * own where they differ, and the rules they share run once per tab through a BreakKind parameter.
 * Message boxes are scripted before the click that opens them, and time passes only when a test
 * moves the clock.
 */
#include "desk/common/window_interfaces.h"
#include "desk/employees/frm_break_time_registration.h"
#include "desk/employees/text_colour.h"

#include "desk/common/break_settings.h"

#include "desk/base/session.h"
#include "desk/common/window_catalog.h"
#include "desk/testing/desk_test.h"
#include "desk/testing/rows.h"

#include "platform/core/clock.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/forms/testing.h"

namespace desk::testing {
namespace {

using forms::testing::Click;
using forms::testing::ExpectedBox;
using forms::testing::PressKey;
using forms::testing::ScriptedMessageBoxes;
using forms::testing::Type;

// A fixed day, so that the dates and captions expected below can be written out as literals.
const QDate Today(2026, 12, 17);

// The property release window as the break window sees it.
class FakePropertyRelease : public forms::Window, public PropertyReleaseEmployeeFace {
public:
    FakePropertyRelease() : forms::Window(QStringLiteral("frmPropertyReleaseOut")) {}
    void SetEmployeeNumber(const QString &number) override { numbers.push_back(number); }
    // Static because the window catalog creates the instance and the test holds no pointer to it.
    // The list lasts as long as the process and nothing here empties it, so another test that
    // opens this window would find the earlier numbers still in it.
    static inline QStringList numbers;
};

class BreakRegistrationTest : public DeskTest {
protected:
    BreakRegistrationTest() : DeskTest(Start::OpenTables) {}
    // The user and the employees are in place before the window is shown, since loading it puts
    // the user in Keyed By and the tests then expect both numbers to be found.
    void SetUp() override
    {
        DeskTest::SetUp();
        CurrentSession().CurrentUserId = QStringLiteral("GUARD");
        EmployeeRow(QStringLiteral("100"), QStringLiteral("Ann Lee")).Insert();
        EmployeeRow(QStringLiteral("200"), QStringLiteral("Bob Tan")).Insert();
        window.Show();
    }
    // Takes back the registration of FakePropertyRelease, so that it does not stay in the catalog
    // for later tests. The window member is still alive here; it is destroyed with the fixture,
    // after TearDown.
    void TearDown() override
    {
        ClearWindowCatalog();
        DeskTest::TearDown();
    }
    // Chooses a number from the drop-down list, which makes the window look the employee up
    // without Enter. A number that is not listed is recorded as a failure, but the test goes on.
    void Pick(forms::ComboBox &box, const QString &number)
    {
        for (int i = 0; i < box.ListCount(); ++i)
            if (box.List(i) == number)
                return box.SetListIndex(i);
        ADD_FAILURE() << "no " << number.toStdString();
    }
    // Enters a number as a bar code reader would: characters, then Enter. The box is emptied first
    // so that the characters do not join the number already there. Tests that call SetText alone
    // leave the number typed but not yet looked up.
    void Scan(forms::ComboBox &box, const QString &number)
    {
        box.SetText(QString());
        Type(box, number);
        PressKey(window, Qt::Key_Return);
    }
    // Returns the whole table in ERID order, one string per row with the fields joined by "|". An
    // open lunch break reads "100|2026-12-17|1|09:00:03|-|-|GUARD|-|-", and an empty table gives
    // an empty list.
    QStringList Rows()
    {
        db::Recordset rs;
        rs.Open(
            QStringLiteral("SELECT empNo, Date, trackingCode, timeOUT, timein, timelate, KeyedBy, Purpose, approveBy "
                           "FROM EmpRegistration ORDER BY ERID"),
            {}, DbConnection());
        QStringList rows;
        for (; !rs.Eof(); rs.MoveNext()) {
            QStringList fields;
            for (int i = 0; i < rs.FieldCount(); ++i) {
                const core::Value &v = rs.Field(i);
                // The column numbers follow the SELECT above: 1 is Date, 3 and 4 are timeOUT and
                // timein. A change to the column order has to be made here, in Row() and in the
                // expected strings too. Null is tested first, so "-" means that nothing was
                // stored, whatever the column.
                fields << (v.IsNull()         ? QStringLiteral("-")
                           : i == 1           ? v.ToDate().toString(Qt::ISODate)
                           : i == 3 || i == 4 ? v.ToTime().toString(Qt::ISODate)
                                              : v.ToString());
            }
            rows << fields.join(u'|');
        }
        return rows;
    }
    static ExpectedBox Question(const char *text, int answer)
    {
        return Box(QLatin1String(text), forms::VbQuestion, answer);
    }

    // Declared before the window, so the fixed clock is in force when the window is constructed
    // and until after it is destroyed.
    core::testing::FixedClock clock{QDateTime(Today, QTime(9, 0))};
    FrmBreakTimeRegistration window;
};

// Follows one lunch break through both saves. Out at 09:00:03 and back at 09:07:03 is seven
// minutes; with no length stored the allowance is five, which leaves "0 hr 02 min" late.
TEST_F(BreakRegistrationTest, ABreakIsBookedOutThenBackWithItsLatenessWhileTheClockRuns)
{
    EXPECT_EQ(window.lblDate.Caption(), QStringLiteral("17-Dec-2026"));
    EXPECT_EQ(window.txtKeyedBy.Text(), QStringLiteral("GUARD"));
    EXPECT_FALSE(window.cmdOK.Enabled());
    EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(window), QStringList());

    Pick(window.cboEmpID, QStringLiteral("100"));
    EXPECT_EQ(window.txtEmpName.Text(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(window.txtTimeOut.Text(), QStringLiteral("09:00:00 AM"));
    // The text colour tells a running clock from a stored time: ClockColour while the box follows
    // the clock, StoredColour once it shows what the row holds.
    EXPECT_EQ(TextColour(window.txtTimeOut), ClockColour);
    EXPECT_TRUE(window.cmdOK.Enabled());
    // The property button needs an open break: it is off before the time-out, on while the
    // employee is away and off again after the time-in.
    EXPECT_FALSE(window.cmdProperty.Enabled());
    clock.Advance(std::chrono::seconds(3));
    EXPECT_EQ(window.txtTimeOut.Text(), QStringLiteral("09:00:03 AM"));
    {
        ScriptedMessageBoxes expected({Question("Save Time Out?", forms::VbYes)});
        Click(window.cmdOK);
    }
    EXPECT_EQ(Rows(), QStringList({"100|2026-12-17|1|09:00:03|-|-|GUARD|-|-"}));
    // The stored time is written without a leading zero, "9:00:03 AM", where the running clock
    // showed "09:00:03 AM".
    EXPECT_EQ(window.txtTimeOut.Text(), QStringLiteral("9:00:03 AM"));
    EXPECT_EQ(TextColour(window.txtTimeOut), StoredColour);
    EXPECT_EQ(TextColour(window.txtTimeIn), ClockColour);
    EXPECT_TRUE(window.cmdProperty.Enabled());

    // The user changes between the two saves to show that the time-in books whoever is logged on
    // at that moment: KeyedBy goes from GUARD to NIGHT in the same row.
    CurrentSession().CurrentUserId = QStringLiteral("NIGHT");
    clock.Advance(std::chrono::minutes(7));
    EXPECT_EQ(window.txtTimeIn.Text(), QStringLiteral("09:07:03 AM"));
    {
        ScriptedMessageBoxes expected({Question("Save Time In?", forms::VbYes)});
        Click(window.cmdOK);
    }
    EXPECT_EQ(Rows(), QStringList({"100|2026-12-17|1|09:00:03|09:07:03|0 hr 02 min|NIGHT|-|-"}));
    EXPECT_TRUE(window.lblLatePenalty2.Visible());
    EXPECT_EQ(window.lblLatePenalty2.Caption(), QStringLiteral("0 hr 02 min"));
    EXPECT_FALSE(window.cmdOK.Enabled());
    EXPECT_FALSE(window.cmdProperty.Enabled());
    // Enter in a time box saves only while Save is enabled.
    forms::testing::FocusTo(window.txtTimeIn);
    PressKey(window, Qt::Key_Return);
    EXPECT_EQ(Rows().size(), 1);
}

// Covers the ways a number reaches Save: scanned with blanks around it, unknown, and typed without
// Enter. In each case the row must belong to the employee looked up, not to the one shown before.
TEST_F(BreakRegistrationTest, AScannedNumberIsLookedUpTrimmedAndSavedOnlyForAnEmployee)
{
    Scan(window.cboEmpID, QStringLiteral(" 200 "));
    EXPECT_EQ(window.txtEmpName.Text(), QStringLiteral("Bob Tan"));
    {
        ScriptedMessageBoxes expected({Question("Save Time Out?", forms::VbNo)});
        forms::testing::FocusTo(window.txtTimeOut);
        // Enter in a time box asks the same question as a click on Save, and answering No leaves
        // the table empty.
        PressKey(window, Qt::Key_Return);
    }
    EXPECT_EQ(Rows(), QStringList());
    {
        ScriptedMessageBoxes expected({Question("Save Time Out?", forms::VbYes)});
        Click(window.cmdOK);
    }
    EXPECT_EQ(Rows(), QStringList({"200|2026-12-17|1|09:00:00|-|-|GUARD|-|-"}));
    // A number no employee has keeps the name shown and is refused at Save.
    Scan(window.cboEmpID, QStringLiteral("999"));
    // The old name stays on screen after the failed lookup, so Save cannot go by the name; it has
    // to check the number again.
    EXPECT_EQ(window.txtEmpName.Text(), QStringLiteral("Bob Tan"));
    {
        ScriptedMessageBoxes expected({Box(QStringLiteral("Employee Number Not Found!"), forms::VbExclamation)});
        Click(window.cmdOK);
    }
    EXPECT_TRUE(window.cboEmpID.HasFocus());
    // A number typed without Enter is looked up by Save, which then asks
    // about that employee's break and saves it.
    window.cboEmpID.SetText(QStringLiteral("100"));
    {
        ScriptedMessageBoxes expected({Question("Save Time Out?", forms::VbYes)});
        Click(window.cmdOK);
    }
    EXPECT_EQ(window.txtEmpName.Text(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(Rows(),
              QStringList({"200|2026-12-17|1|09:00:00|-|-|GUARD|-|-", "100|2026-12-17|1|09:00:00|-|-|GUARD|-|-"}));
    window.cboEmpID.SetText(QStringLiteral("200"));
    clock.Advance(std::chrono::minutes(4));
    {
        ScriptedMessageBoxes expected({Question("Save Time In?", forms::VbYes)});
        Click(window.cmdOK);
    }
    // Four minutes is within the five allowed, so timelate stays null and prints as "-". Employee
    // 200 is still row 0, because a time-in fills the open row and does not add one.
    EXPECT_EQ(Rows().value(0), QStringLiteral("200|2026-12-17|1|09:00:00|09:04:00|-|GUARD|-|-"));
}

// The employee is picked at 23:59:58 and Save is pressed four seconds later, at 00:00:02 on the
// 18th. Both the row and the date label must take the new day, not the day of the pick.
TEST_F(BreakRegistrationTest, TheDayOfTheSaveIsTheDayBooked)
{
    clock.SetNow(QDateTime(Today, QTime(23, 59, 58)));
    Pick(window.cboEmpID, QStringLiteral("100"));
    clock.Advance(std::chrono::seconds(4));
    ScriptedMessageBoxes expected({Question("Save Time Out?", forms::VbYes)});
    Click(window.cmdOK);
    EXPECT_EQ(Rows(), QStringList({"100|2026-12-18|1|00:00:02|-|-|GUARD|-|-"}));
    EXPECT_EQ(window.lblDate.Caption(), QStringLiteral("18-Dec-2026"));
}

// Follows exit permits through a day. Unlike a lunch break, a permit goes out without a question,
// carries a purpose and an approver, and may be followed by another for the same employee.
TEST_F(BreakRegistrationTest, ExitPermitsOpenAndCloseOneAfterAnother)
{
    forms::testing::SelectTab(window.SSTab1, 1);
    EXPECT_FALSE(window.tmrTimer.Enabled());
    EXPECT_EQ(window.txtKeyedBy_Exit.Text(), QStringLiteral("GUARD"));
    Pick(window.cboEmpID_Exit, QStringLiteral("100"));
    EXPECT_EQ(TextColour(window.txtTimeOut_Exit), ClockColour);
    Type(window.txtPurpose_Exit, QStringLiteral("Bank"));
    Type(window.txtApprove_Exit, QStringLiteral("Boss"));
    Click(window.cmdOK_Exit); // no question
    EXPECT_EQ(Rows(), QStringList({"100|2026-12-17|2|09:00:00|-|-|GUARD|Bank|Boss"}));
    // The purpose stays on screen while the permit is open; it is cleared after the time-in below.
    EXPECT_EQ(window.txtPurpose_Exit.Text(), QStringLiteral("Bank"));
    EXPECT_EQ(TextColour(window.txtTimeIn_Exit), ClockColour);
    EXPECT_TRUE(window.cmdProperty_Exit.Enabled());
    // The focus is back in the number box while the clock runs in Time In:
    // an Enter that follows looks up, and a second click on Save asks.
    EXPECT_TRUE(window.cboEmpID_Exit.HasFocus());
    PressKey(window, Qt::Key_Return);
    clock.Advance(std::chrono::seconds(1));
    EXPECT_EQ(window.txtTimeIn_Exit.Text(), QStringLiteral("09:00:01 AM"));
    {
        ScriptedMessageBoxes expected({Question("Save Time In?", forms::VbNo)});
        Click(window.cmdOK_Exit);
    }
    EXPECT_EQ(Rows(), QStringList({"100|2026-12-17|2|09:00:00|-|-|GUARD|Bank|Boss"}));
    {
        forms::testing::ScriptedWindows windows;
        RegisterWindow<FakePropertyRelease>(QStringLiteral("frmPropertyReleaseOut"));
        windows.On(QStringLiteral("frmPropertyReleaseOut"), [](forms::Window &) {});
        Click(window.cmdProperty_Exit);
        EXPECT_EQ(windows.Shown(), QStringList({QStringLiteral("frmPropertyReleaseOut")}));
        // The number arrives through PropertyReleaseEmployeeFace, so the break window needs to
        // know the interface and not the concrete window class.
        EXPECT_EQ(FakePropertyRelease::numbers, QStringList({"100"}));
    }
    clock.Advance(std::chrono::minutes(30));
    window.txtApprove_Exit.SetText(QStringLiteral("Chief"));
    {
        ScriptedMessageBoxes expected({Question("Save Time In?", forms::VbYes),
                                       Box(QStringLiteral("Record is saving successfully."), forms::VbInformation)});
        Click(window.cmdOK_Exit);
    }
    // Half an hour away still leaves timelate null, since lateness is not reckoned for permits.
    // The approver is written again at the time-in, so "Chief" replaces "Boss", while the purpose
    // is kept.
    EXPECT_EQ(Rows(), QStringList({"100|2026-12-17|2|09:00:00|09:30:01|-|GUARD|Bank|Chief"}));
    EXPECT_EQ(window.txtPurpose_Exit.Text(), QString());
    EXPECT_EQ(TextColour(window.txtTimeOut_Exit), ClockColour);
    EXPECT_TRUE(window.cboEmpID_Exit.HasFocus());
    // The number is still in the box after the time-in, so this click opens a new row at once,
    // again without a question.
    Click(window.cmdOK_Exit); // a second permit of the day
    EXPECT_EQ(Rows().size(), 2);

    // The permit is looked up again at Save: one closed elsewhere meanwhile
    // is shown as it is, and nothing is written.
    DbConnection().Execute(QStringLiteral("UPDATE EmpRegistration SET timein = ? WHERE timein IS NULL"),
                           {QTime(9, 45)});
    Click(window.cmdOK_Exit);
    EXPECT_EQ(Rows().size(), 2);
    // The window has moved on to a new time-out, as the clock colour shows, but the click that
    // found the permit closed did not book it.
    EXPECT_EQ(TextColour(window.txtTimeOut_Exit), ClockColour);
    // An empty number is refused with the plain title.
    window.cboEmpID_Exit.SetText(QString());
    ExpectedBox plain = Box(QStringLiteral("Please select an Employee ID."), forms::VbInformation);
    plain.title = QString();
    ScriptedMessageBoxes expected({plain});
    Click(window.cmdOK_Exit);
}

// Each tab as its Save sees it.
struct BreakKind {
    const char *kind;
    int tab;
    const char *code;
    // Pointers to members rather than references, because the parameter exists before any window
    // does; each test applies them to its own fixture's window.
    forms::ComboBox FrmBreakTimeRegistration::*number;
    forms::TextBox FrmBreakTimeRegistration::*name;
    forms::TextBox FrmBreakTimeRegistration::*timeOut;
    forms::TextBox FrmBreakTimeRegistration::*timeIn;
    forms::CommandButton FrmBreakTimeRegistration::*save;
    std::vector<const char *> outBoxes; // the boxes of a time-out's Save, questions answered Yes
    std::vector<const char *> inBoxes;  // the same for a time-in
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter in
// messages. It has to stay in the namespace of BreakKind, or the parameter is printed as raw
// bytes.
void PrintTo(const BreakKind &kind, std::ostream *os) { *os << kind.kind; }

const BreakKind Lunch{"Lunch",
                      0,
                      "1",
                      &FrmBreakTimeRegistration::cboEmpID,
                      &FrmBreakTimeRegistration::txtEmpName,
                      &FrmBreakTimeRegistration::txtTimeOut,
                      &FrmBreakTimeRegistration::txtTimeIn,
                      &FrmBreakTimeRegistration::cmdOK,
                      {"Save Time Out?"},
                      {"Save Time In?"}};
// The permit's time-out opens no box, hence the empty list, and its time-in adds a confirmation
// after the question.
const BreakKind ExitPermit{"ExitPermit",
                           1,
                           "2",
                           &FrmBreakTimeRegistration::cboEmpID_Exit,
                           &FrmBreakTimeRegistration::txtEmpName_Exit,
                           &FrmBreakTimeRegistration::txtTimeOut_Exit,
                           &FrmBreakTimeRegistration::txtTimeIn_Exit,
                           &FrmBreakTimeRegistration::cmdOK_Exit,
                           {},
                           {"Save Time In?", "Record is saving successfully."}};

// Answers the boxes as scripted while time passes with each question open
// (the user reads it), and keeps what the time boxes showed when it opened.
class SlowAnswers : public ScriptedMessageBoxes {
public:
    SlowAnswers(std::vector<ExpectedBox> expected, core::testing::FixedClock &clock, std::function<QString()> shown)
        : ScriptedMessageBoxes(std::move(expected)), clock_(clock), shown_(std::move(shown))
    {
    }
    // Records the time box first and moves the clock afterwards, so atQuestion holds what the user
    // saw as the question opened. If the window read the clock again after the answer, the booked
    // time would be ten seconds too late and the test would notice.
    int Show(const QString &prompt, int buttonsAndIcon, const QString &title) override
    {
        // The mask keeps the icon bits and drops the button bits: Yes/No with a question mark is
        // 0x24, and 0x24 & 0x70 is 0x20, VbQuestion. Information boxes therefore let no time pass.
        if ((buttonsAndIcon & 0x70) == forms::VbQuestion) {
            atQuestion.push_back(shown_());
            clock_.Advance(std::chrono::seconds(10));
        }
        return ScriptedMessageBoxes::Show(prompt, buttonsAndIcon, title);
    }
    QStringList atQuestion;

private:
    // Refers to the fixture's clock, which outlives this object.
    core::testing::FixedClock &clock_;
    std::function<QString()> shown_;
};

class BreakKinds : public BreakRegistrationTest, public ::testing::WithParamInterface<BreakKind> {
protected:
    // The window opens on tab 0, so a tab is selected only for the other kind, and only after the
    // base class has shown the window.
    void SetUp() override
    {
        BreakRegistrationTest::SetUp();
        if (GetParam().tab != 0)
            forms::testing::SelectTab(window.SSTab1, GetParam().tab);
    }
    forms::ComboBox &Number() { return window.*GetParam().number; }
    forms::TextBox &TimeOut() { return window.*GetParam().timeOut; }
    forms::TextBox &TimeIn() { return window.*GetParam().timeIn; }
    forms::CommandButton &Save() { return window.*GetParam().save; }
    // Turns the texts of a BreakKind into scripted boxes: one ending in "?" is a question answered
    // Yes, any other is an information box.
    static std::vector<ExpectedBox> Answers(const std::vector<const char *> &texts)
    {
        std::vector<ExpectedBox> boxes;
        for (const char *text : texts)
            boxes.push_back(QLatin1String(text).endsWith(u'?') ? Question(text, forms::VbYes)
                                                               : Box(QLatin1String(text), forms::VbInformation));
        return boxes;
    }
    // A row of the day as "number code out-in", "in" empty while open.
    QString Row(int index)
    {
        // An index past the last row gives an empty string, which splits into a single field, so
        // the size check returns an empty result instead of reading fields that are not there.
        const QStringList fields = Rows().value(index).split(u'|');
        if (fields.size() < 5)
            return QString();
        return QStringLiteral("%1 %2 %3-%4").arg(fields[0], fields[2], fields[3], fields[4] == u'-' ? "" : fields[4]);
    }
};

// A number typed without Enter is looked up by Save, which goes on and
// saves for that employee on either tab, out and back.
TEST_P(BreakKinds, SaveOnATypedNumberLooksItUpAndGoesOn)
{
    const bool exit = GetParam().tab == 1;
    // Employee 200 is looked up first so that the window holds someone else when 100 is typed; a
    // Save that went by the earlier lookup would book the wrong person.
    Scan(Number(), QStringLiteral("200"));
    Number().SetText(QStringLiteral("100"));
    if (exit) // typed before Save: booked as typed
        Type(window.txtPurpose_Exit, QStringLiteral("Bank"));
    {
        ScriptedMessageBoxes expected(Answers(GetParam().outBoxes));
        Click(Save());
    }
    EXPECT_EQ((window.*GetParam().name).Text(), QStringLiteral("Ann Lee"));
    EXPECT_EQ(Row(0), QStringLiteral("100 %1 09:00:00-").arg(QLatin1String(GetParam().code)));
    EXPECT_EQ(Rows().value(0).section(u'|', 7, 7), exit ? QStringLiteral("Bank") : QStringLiteral("-"));
    // Moves the window away from 100 again, so the time-in too has to find the open row from the
    // typed number.
    Scan(Number(), QStringLiteral("200"));
    clock.Advance(std::chrono::minutes(3));
    Number().SetText(QStringLiteral("100"));
    {
        ScriptedMessageBoxes expected(Answers(GetParam().inBoxes));
        Click(Save());
    }
    EXPECT_EQ(Row(0), QStringLiteral("100 %1 09:00:00-09:03:00").arg(QLatin1String(GetParam().code)));
    EXPECT_EQ(Rows().size(), 1);
}

// What is booked is the time shown when Save was pressed: a clock that
// stood still (the focus in the number box) is read at the press, and it
// stands still while a question is open.
TEST_P(BreakKinds, TheTimeBookedIsTheTimeShownAtSave)
{
    const QString code = QLatin1String(GetParam().code);
    Scan(Number(), QStringLiteral("100"));
    forms::testing::FocusTo(Save());
    forms::testing::FocusTo(Number()); // the clock stands still
    // The box still shows 09:00:00 while the time is now 09:00:20. Save must book 09:00:20:
    // neither the stale time nor, for lunch, the 09:00:30 reached while the question was open.
    clock.Advance(std::chrono::seconds(20));
    QTime pressed = core::Now().time();
    {
        SlowAnswers answers(Answers(GetParam().outBoxes), clock, [this] { return TimeOut().Text(); });
        Click(Save());
        // A loop rather than a fixed comparison, because the exit permit asks nothing at time-out
        // and leaves the list empty.
        for (const QString &shown : answers.atQuestion)
            EXPECT_EQ(shown, ClockText(pressed));
    }
    EXPECT_EQ(Row(0), QStringLiteral("100 %1 %2-").arg(code, pressed.toString(Qt::ISODate)));
    clock.Advance(std::chrono::minutes(2)); // the clock runs in Time In
    pressed = core::Now().time();
    {
        SlowAnswers answers(Answers(GetParam().inBoxes), clock, [this] { return TimeIn().Text(); });
        Click(Save());
        EXPECT_EQ(answers.atQuestion, QStringList({ClockText(pressed)}));
    }
    // The part after the first "-" is the time-in; the times themselves use colons, so the dash is
    // a reliable separator.
    EXPECT_EQ(Row(0).section(u'-', 1), pressed.toString(Qt::ISODate));
    // A question answered No books nothing, and the clock runs again.
    Scan(Number(), QStringLiteral("200"));
    forms::testing::FocusTo(Save());
    // With no question at time-out there is nothing to answer No to, so the exit permit skips this
    // step and only the running clock is checked below.
    if (!GetParam().outBoxes.empty()) {
        ScriptedMessageBoxes expected({Question(GetParam().outBoxes.front(), forms::VbNo)});
        Click(Save());
    }
    EXPECT_EQ(Rows().size(), 1);
    clock.Advance(std::chrono::seconds(1));
    EXPECT_EQ(TimeOut().Text(), ClockText(core::Now().time()));
}

// The kind becomes the end of the test name, such as Lunch or ExitPermit. GoogleTest accepts
// letters, digits and underscores there and needs the names to be unique.
INSTANTIATE_TEST_SUITE_P(Tabs, BreakKinds, ::testing::Values(Lunch, ExitPermit),
                         [](const auto &param) { return std::string(param.param.kind); });

} // namespace
} // namespace desk::testing
