/*
 * Drives the device setup window against a test database and compares the stored row with what the
 * user did. A test first inserts a row, if it needs one, and then shows the window, because the
 * row is read on showing. It then sets controls, queues the message boxes it expects and clicks.
 * The cases cover loading, the On/Off choice, and saves that are confirmed, declined or made to
 * fail.
 */
#include "desk/shell/frm_device_setup.h"

#include "desk/base/session.h"
#include "desk/testing/desk_test.h"

#include "platform/db/connection.h"
#include "platform/db/fault.h"
#include "platform/db/recordset.h"

namespace {

using desk::DbConnection;
using desk::testing::Box;
using forms::testing::Click;

class DeviceSetupTest : public desk::testing::DeskTest {
protected:
    DeviceSetupTest() : DeskTest(Start::OpenTables) {}
    void AddRow(bool active, const core::Value &port, bool photo)
    {
        DbConnection().Execute("INSERT INTO preDeviceSetup (DeviceType, DeviceActivation, COMPort, ShowICFoto) "
                               "VALUES ('Quendel(PLV22K)', ?, ?, ?)",
                               {active, port, photo});
    }
    // The stored rows as "type|active|port|photo", one a line.
    QString Rows()
    {
        db::Recordset rs;
        rs.Open("SELECT DeviceType, DeviceActivation, COMPort, ShowICFoto FROM preDeviceSetup", DbConnection());
        QStringList rows;
        // The flags print as 1 or 0, so a device that is off, with no port and no photo, reads
        // "Quendel(PLV22K)|0|Null|0". An empty table gives "".
        for (; !rs.Eof(); rs.MoveNext())
            rows << QString("%1|%2|%3|%4")
                        .arg(rs.Field(0).ToString())
                        .arg(rs.Field(1).ToBool())
                        .arg(rs.Field(2).IsNull() ? "Null" : rs.Field(2).ToString())
                        .arg(rs.Field(3).ToBool());
        return rows.join('\n');
    }
    void Open() { window.Show(); }
    desk::frmDeviceSetup window;
};

TEST_F(DeviceSetupTest, OpensWithTheStoredActivePort)
{
    AddRow(true, "COM3", true);
    Open();
    EXPECT_EQ(window.Caption(), "Smartcard Setting");
    EXPECT_EQ(window.cboCOMPort.ListCount(), 15);
    EXPECT_TRUE(window.optDevice[0].Value());
    EXPECT_EQ(window.cboCOMPort.Text(), "COM3");
    EXPECT_EQ(window.chkShowFoto.Value(), 1);
    EXPECT_TRUE(window.cboCOMPort.Enabled());
}

TEST_F(DeviceSetupTest, OpensOffWithPortAndPhotoLocked)
{
    AddRow(false, {}, false);
    Open();
    EXPECT_TRUE(window.optDevice[1].Value());
    EXPECT_FALSE(window.cboCOMPort.Enabled());
    EXPECT_FALSE(window.chkShowFoto.Enabled());
    EXPECT_EQ(window.chkShowFoto.Value(), 0);
}

TEST_F(DeviceSetupTest, EmptyTableNeedsAPortBeforeSaving)
{
    Open();
    EXPECT_TRUE(window.optDevice[0].Value());
    // The constructor selects "On" before its click is wired, so no port has been filled in.
    EXPECT_EQ(window.cboCOMPort.ListIndex(), -1);
    EXPECT_EQ(window.chkShowFoto.Value(), 0);

    boxes->Expect(Box("Please choose correct COM Port.", forms::VbExclamation));
    Click(window.CmdButton[0]);
    EXPECT_TRUE(window.cboCOMPort.HasFocus());
    // The port check comes before the question, so only the refusal box is expected and nothing is
    // written.
    EXPECT_EQ(Rows(), "");

    window.cboCOMPort.SetText("PCSC");
    window.chkShowFoto.SetValue(1);
    boxes->Expect(Box("Confirm To Save?", forms::VbQuestion, forms::VbYes));
    Click(window.CmdButton[0]);
    EXPECT_EQ(Rows(), "Quendel(PLV22K)|1|PCSC|1");
    EXPECT_FALSE(window.IsLoaded());
}

TEST_F(DeviceSetupTest, ChoosingOnPutsUsbWhateverWasThere)
{
    AddRow(false, {}, false);
    Open();
    // Going from Off to On runs the click, which picks "USB". Loading an active row does not run
    // it, which is why a stored "COM3" survives in the first test.
    window.optDevice[0].SetValue(true);
    EXPECT_EQ(window.cboCOMPort.Text(), "USB");
    EXPECT_TRUE(window.cboCOMPort.Enabled());
    EXPECT_TRUE(window.chkShowFoto.Enabled());
}

TEST_F(DeviceSetupTest, SavingOffStoresNoPortAndNoPhoto)
{
    AddRow(true, "COM2", true);
    Open();
    // The click unticks the photo box but leaves the port's text alone, so the Null expected below
    // has to come from the saving side.
    window.optDevice[1].SetValue(true);
    boxes->Expect(Box("Confirm To Save?", forms::VbQuestion, forms::VbYes));
    Click(window.CmdButton[0]);
    EXPECT_EQ(Rows(), "Quendel(PLV22K)|0|Null|0");
}

TEST_F(DeviceSetupTest, NoAndCancelWriteNothing)
{
    AddRow(true, "COM2", false);
    Open();
    window.cboCOMPort.SetText("USB4");
    boxes->Expect(Box("Confirm To Save?", forms::VbQuestion, forms::VbNo));
    Click(window.CmdButton[0]);
    // Answering No must leave the window open, so that Cancel can then be tried on the same
    // unsaved "USB4".
    EXPECT_TRUE(window.IsLoaded());
    Click(window.CmdButton[1]);
    EXPECT_FALSE(window.IsLoaded());
    EXPECT_EQ(Rows(), "Quendel(PLV22K)|1|COM2|0");
}

TEST_F(DeviceSetupTest, AFailedSaveKeepsTheOldRow)
{
    AddRow(true, "COM2", false);
    Open();
    window.cboCOMPort.SetText("USB4");
    // Calls of the save: begin, delete, insert, commit.
    for (int n = 1; n <= 4; ++n) {
        // Each pass has its own script: the question, then the failure box.
        forms::testing::ScriptedMessageBoxes script(
            {Box("Confirm To Save?", forms::VbQuestion, forms::VbYes), desk::testing::InjectedFailureBox()});
        // Created after the window has loaded, so the count starts at the save's own calls: n = 1
        // fails the begin, n = 4 the commit.
        db::testing::FailNthCall fail(n);
        Click(window.CmdButton[0]);
        // The next pass clicks Save on this same window, so it has to survive each failure.
        EXPECT_TRUE(window.IsLoaded()) << n;
        EXPECT_EQ(Rows(), "Quendel(PLV22K)|1|COM2|0") << n;
    }
}

} // namespace
