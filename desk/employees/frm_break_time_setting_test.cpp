/*
 * Checks the time tracking settings window against a real settings file: what it shows for stored,
 * absent and unusable values, and what Save writes or refuses to write. Each test puts its keys in
 * the file first, then opens the window, which reads them while loading, then works the controls
 * and reads the file again. The message boxes and file dialogs it meets are scripted in advance.
 * The rule behind most cases is that a refused Save leaves the stored settings as they were.
 */
#include "desk/employees/frm_break_time_setting.h"

#include "desk/common/settings_file.h"
#include "desk/testing/boxes.h"
#include "desk/testing/desk_test.h"

#include "platform/core/codepage.h"
#include "platform/core/fault.h"
#include "platform/core/files.h"
#include "platform/forms/testing.h"

#include <QFile>

#include <cerrno>
#include <optional>

namespace desk::testing {
namespace {

using forms::testing::Click;
using forms::testing::ExpectedBox;
using forms::testing::ScriptedMessageBoxes;

class BreakTimeSettingTest : public DeskTest {
protected:
    // A void function because ASSERT_TRUE returns from the function it stands in. A failed write
    // therefore ends Set, not the test that called it.
    void Set(const char *section, const char *key, const QString &value)
    {
        ASSERT_TRUE(WriteIniValue(QLatin1String(section), QLatin1String(key), value));
    }
    QString Get(const char *section, const char *key)
    {
        // Preset so that a key absent from the file reads as "<missing>" and can be told from one
        // stored with an empty value.
        QString value = QStringLiteral("<missing>");
        ReadIniValue(QLatin1String(section), QLatin1String(key), value);
        return value;
    }
    // Call it after the Set calls: the window reads the file as it loads and would not see later
    // changes.
    void Open()
    {
        window = std::make_unique<frmBreakTimeSetting>();
        window->Show();
    }
    // The window gives its own title to these refusals, so the common title that Box fills in is
    // replaced.
    static ExpectedBox Refusal(const char *text)
    {
        ExpectedBox box = Box(QLatin1String(text), forms::VbInformation);
        box.title = QStringLiteral("Break Time Registration");
        return box;
    }
    std::unique_ptr<frmBreakTimeSetting> window;
};

TEST_F(BreakTimeSettingTest, OpensOnTheStoredSettingsAndSavesThemBack)
{
    Set("BreakTimeDuration", "DurationHour", "2");
    // 7 / 5 is 1.4, which rounds to entry 1, "05". Saving writes the entry shown, so the stored 7
    // becomes "05" even though the user never touched the list.
    Set("BreakTimeDuration", "DurationMin", "7"); // shown as the nearest entry
    Set("BreakTimeEntryTypeSetting", "Manual", "No");
    Set("ClockSetting", "CommLocation", "/clock/comm.ini");
    Open();
    EXPECT_EQ(window->cboDurationHr.ListCount(), 13);
    EXPECT_EQ(window->cboDurationMin.List(12), QStringLiteral("60"));
    EXPECT_EQ(window->cboDurationHr.Text(), QStringLiteral("2"));
    EXPECT_EQ(window->cboDurationMin.Text(), QStringLiteral("05"));
    EXPECT_TRUE(window->optTimeClock.Value());
    EXPECT_TRUE(window->fraTimeClockSetting.Enabled());
    EXPECT_EQ(window->txtCommFileLoc.widget()->toolTip(), QStringLiteral("/clock/comm.ini"));
    EXPECT_EQ(forms::testing::CaptionsThatDoNotFit(*window), QStringList());
    {
        // The answers are used in order: the first picker gets a path, the second an empty one,
        // which stands for Cancel.
        forms::testing::ScriptedDialogs dialogs(
            {{forms::testing::DialogKind::OpenFile, QStringLiteral("/clock/format.ini")},
             {forms::testing::DialogKind::OpenFile, QString()}});
        Click(window->cmdAttnFileFormat);
        Click(window->cmdAttnTrans); // cancelled: the box stays empty
    }
    {
        ScriptedMessageBoxes expected({Refusal("Attendance file is not available to be save.")});
        Click(window->CmdOK);
    }
    // The format path was already chosen, yet it is not in the file: all the checks come before
    // the first write.
    EXPECT_EQ(Get("ClockSetting", "FileLocation"), QStringLiteral("<missing>"));
    window->txtAttnTrans.SetText(QStringLiteral("  ")); // blanks count as a path
    Click(window->CmdOK);
    EXPECT_FALSE(window->IsLoaded());
    EXPECT_EQ(Get("BreakTimeDuration", "DurationMin"), QStringLiteral("05"));
    EXPECT_EQ(Get("BreakTimeEntryTypeSetting", "Manual"), QStringLiteral("No"));
    EXPECT_EQ(Get("ClockSetting", "FileLocation"), QStringLiteral("/clock/format.ini"));
}

// An hour that is not a number opens as 0 and a minute that is not stored as "05". With manual
// entry chosen, Save neither checks the clock paths nor writes them, so emptying a box does not
// erase the stored path.
TEST_F(BreakTimeSettingTest, ManualEntryKeepsTheClockPathsAndBadDurationsOpenAsTheFirstRunValues)
{
    Set("BreakTimeDuration", "DurationHour", "many");
    Set("ClockSetting", "TransLogLocation", "/clock/att.txt");
    Open();
    EXPECT_EQ(window->cboDurationHr.Text(), QStringLiteral("0"));
    EXPECT_EQ(window->cboDurationMin.Text(), QStringLiteral("05"));
    EXPECT_TRUE(window->optTimeClock.Value()); // no entry type stored
    window->optManual.SetValue(true);
    EXPECT_FALSE(window->fraTimeClockSetting.Enabled());
    window->txtAttnTrans.SetText(QString());
    Click(window->CmdOK);
    EXPECT_EQ(Get("BreakTimeEntryTypeSetting", "Manual"), QStringLiteral("Yes"));
    // Saving replaces the unreadable "many" by the 0 that was shown in its place.
    EXPECT_EQ(Get("BreakTimeDuration", "DurationHour"), QStringLiteral("0"));
    EXPECT_EQ(Get("ClockSetting", "TransLogLocation"), QStringLiteral("/clock/att.txt"));
}

// A stored length beyond the lists is said and not shown as another; the
// paths and the entry type still load, and Save waits for a choice.
TEST_F(BreakTimeSettingTest, AStoredLengthBeyondTheListsIsSaidAndLeftUnchosen)
{
    // One case for each list. Hours end at 12, so 13 has no entry. For minutes, 63 / 5 is 12.6,
    // which rounds to entry 13, one past the last; 61 or 62 would still round to entry 12 and show
    // as "60".
    const struct {
        const char *hours;
        const char *minutes;
        const char *key;
        const char *shownHours;
        const char *shownMinutes;
        const char *refusal;
    } cases[] = {
        {"13", "05", "DurationHour is 13", "", "05", "Duration (by Hour) setting is not available to be save."},
        {"1", "63", "DurationMin is 63", "1", "", "Duration (by Min) setting is not available to be save."},
    };
    for (const auto &c : cases) {
        Set("BreakTimeDuration", "DurationHour", QLatin1String(c.hours));
        Set("BreakTimeDuration", "DurationMin", QLatin1String(c.minutes));
        Set("BreakTimeEntryTypeSetting", "Manual", "No");
        Set("ClockSetting", "CommLocation", "/clock/comm.ini");
        {
            // Scripted around Open because the error appears during loading. The checks that
            // follow show that the load went on after it.
            ScriptedMessageBoxes expected(
                {ErrorBox(380, QStringLiteral("Invalid property value (%1 in the settings file)").arg(c.key))});
            Open();
        }
        EXPECT_EQ(window->cboDurationHr.Text(), QLatin1String(c.shownHours)) << c.key;
        EXPECT_EQ(window->cboDurationMin.Text(), QLatin1String(c.shownMinutes)) << c.key;
        EXPECT_EQ(window->txtCommFileLoc.Text(), QStringLiteral("/clock/comm.ini")) << c.key;
        EXPECT_TRUE(window->optTimeClock.Value()) << c.key;
        {
            ScriptedMessageBoxes expected({Refusal(c.refusal)});
            Click(window->CmdOK);
        }
        EXPECT_EQ(Get("BreakTimeDuration", "DurationHour"), QLatin1String(c.hours)) << c.key;
        // Closes this case's window before the next case writes its keys and opens a new one.
        window.reset();
    }
}

// Both cases change several settings at once and then make the save fail, one through a letter
// that cannot be encoded and one through a failing file operation. The file must come out byte for
// byte the same.
TEST_F(BreakTimeSettingTest, ASaveTheFileRefusesSaysWhyKeepsEveryKeyAndTheWindowStays)
{
    struct Case {
        const char *name;
        QString transactions; // typed as the clock's transaction file
        int failingFileStep;  // 0: none
        QString reason;
    };
    const Case cases[] = {
        {"letter outside the code page", QStringLiteral("/clock/Łódź/attlog.txt"), 0,
         core::NotInAnsiMessage(QStringLiteral("Ł"))},
        {"file that cannot be written", QStringLiteral("/clock/attlog.txt"), 1,
         QStringLiteral("The settings file \"%1\" cannot be written: %2.")
             .arg(IniFilePath(), core::FileResult(EIO).Message())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Set("BreakTimeDuration", "DurationHour", "2");
        Set("BreakTimeEntryTypeSetting", "Manual", "Yes");
        Set("ClockSetting", "CommLocation", "/old/comm.ini");
        QFile ini(IniFilePath());
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        // Comparing the raw bytes covers all the keys together with their order and layout, which
        // reading keys back one at a time would not.
        const QByteArray before = ini.readAll();
        ini.close();
        Open();
        window->cboDurationHr.SetListIndex(3);
        window->optTimeClock.SetValue(true);
        window->txtCommFileLoc.SetText(QStringLiteral("/clock/comm.ini"));
        window->txtAttnFileFormat.SetText(QStringLiteral("/clock/format.ini"));
        // The transaction path is the last entry in the list Save hands over. If entries were
        // written one by one, the new hour and the other paths would already be in the file when
        // the bad letter was met.
        window->txtAttnTrans.SetText(c.transactions);
        ScriptedMessageBoxes expected(
            {Box(QStringLiteral("The settings could not be saved: ") + c.reason, forms::VbExclamation)});
        // Set up only after the window has loaded, so that the failure falls on the save, and
        // optional because the first case needs none. It ends with the loop pass.
        std::optional<core::testing::FailNthFileStep> fail;
        if (c.failingFileStep)
            fail.emplace(c.failingFileStep);
        Click(window->CmdOK);
        EXPECT_TRUE(window->IsLoaded());
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_EQ(ini.readAll(), before);
        ini.close();
        window.reset();
    }
}

} // namespace
} // namespace desk::testing
