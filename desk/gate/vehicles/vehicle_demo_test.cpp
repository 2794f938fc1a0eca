// A day at the gate on the demonstration rows, through the real card reader
// library over the simulated reader and the simulated camera: a driver read
// from the card comes in with his photo, is refused a second entry, goes
// out; a driver who never came in leaves an exit-only row with his photo.

#include "desk/gate/gate_windows.h"
#include "desk/gate/vehicles/frm_vehicle_reg.h"

#include "desk/base/session.h"
#include "desk/common/photo_files.h"
#include "desk/common/window_catalog.h"
#include "desk/testing/demo_day.h"
#include "desk/testing/fake_windows.h"
#include "desk/testing/rows.h"
#include "platform/core/clock.h"
#include "platform/db/connection.h"
#include "platform/forms/testing.h"
#include "platform/readeraccess/qrtapi_test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace desk::testing {
namespace {

using forms::testing::Click;
using forms::testing::FocusTo;
using forms::testing::SelectTab;

// The exit is later expected to store this same day as 2026-03-05 in Date_Out, so the two must
// change together.
const QDate Today(2026, 3, 5);
// The number on the demo profile's card. It is also expected as the IDNo of the row and as the
// name of the photo file.
const QString CardNumber = QStringLiteral("800513990001");

class VehicleDemoTest : public DemoDayTest {
protected:
    void SetUp() override
    {
        // Calls DeskTest's set-up directly, so a SetUp of DemoDayTest's own would not run; the day
        // is started by hand on the next line, with the date the checks below count on.
        DeskTest::SetUp();
        StartDemoDay(Today, QTime(9, 41, 7));
        // Both types must be in the table before the window is made; the test enters the lorry on
        // the way in and the van on the way out.
        for (const char *type : {"LORRY", "VAN"})
            Row("preVehicleType").Set("VehicleType", QString::fromLatin1(type)).Insert();
        // A fatal failure inside a helper ends just that helper; the macro makes it end SetUp as
        // well.
        ASSERT_NO_FATAL_FAILURE(ProvisionCardLibrary(QStringLiteral(KRD45_DEMO_PROVISIONING)));
        // Port 15 is given a simulated reader playing the demo profile's card. The configuration
        // is kept in a member because it has to outlast SetUp.
        reader_ = std::make_unique<qrt::test::ScopedConfig>(
            "[port.15]\nbackend = simulated\nprofile = " + qrt::test::DemoProfilePath() + "\n");
        RegisterGateWindows();
        RegisterFakeWindows();
        window_ = MakeWindowAs<gate::FrmVehicleReg>(QStringLiteral("FrmVehicleReg"));
        window_->Show();
        windows_.On<FakeIcPhoto>([](FakeIcPhoto &) {});
    }
    void TearDown() override
    {
        // Taken down in the reverse order of set-up: the window goes first, while the reader
        // configuration and the database it was opened on still exist.
        window_.reset();
        reader_.reset();
        DemoDayTest::TearDown();
    }

    gate::FrmVehicleReg &W() { return *window_; }
    void Save(gate::VehicleTab &tab)
    {
        // The answer is queued before the click, because the save asks its question from inside
        // the click handler.
        boxes->Expect(Box(QStringLiteral("Confirm To Save?"), forms::VbQuestion, forms::VbYes));
        Click(tab.cmdSave);
    }
    // Joins the first field of the rows with commas. A single row comes back bare, so an
    // unexpected second row makes the comparison fail.
    QString Column(const QString &sql)
    {
        QStringList values;
        db::Recordset rs;
        rs.Open(sql, DbConnection(), db::CursorType::ForwardOnly, db::LockType::ReadOnly);
        for (; !rs.Eof(); rs.MoveNext())
            values << rs.Field(0).ToString();
        return values.join(u',');
    }

    std::unique_ptr<qrt::test::ScopedConfig> reader_;
    forms::testing::ScriptedWindows windows_;
    std::unique_ptr<gate::FrmVehicleReg> window_;
};

TEST_F(VehicleDemoTest, ADriverReadFromTheCardComesInWithHisPhotoAndGoesOut)
{
    gate::VehicleInTab &in = W().In;
    ASSERT_TRUE(in.cmdDeviceReader.Visible());
    Click(in.cmdNew);
    Click(in.cmdDeviceReader);
    EXPECT_EQ(in.cboIdentificationNo.Text(), CardNumber);
    EXPECT_EQ(in.txtDriver.Text(), QStringLiteral("NURUL DEMO BINTI CONTOH"));
    // Moving the focus off the identity box runs the lookup. It has to happen before the company
    // and vehicle are typed, since a lookup that finds nothing empties those fields.
    FocusTo(in.cboBadgeNo);
    in.cboBadgeNo.SetText(QStringLiteral("V005"));
    FocusTo(in.txtCompany);
    in.txtCompany.SetText(QStringLiteral("Contoh Haulage"));
    in.txtVehicleNo->SetText(QStringLiteral("WXY 1234"));
    in.cboVehicleType.SetText(QStringLiteral("LORRY"));
    Save(in);
    EXPECT_EQ(W().State.Mode, RecordMode::Save);
    EXPECT_EQ(QDir(ImagesFolder()).entryList(QDir::Files), QStringList{CardNumber + ".jpg"});
    // An image that cannot be decoded loads as null, so this proves more than that a file of that
    // name exists.
    EXPECT_FALSE(QImage(PhotoFilePath(ImagesFolder(), CardNumber)).isNull());
    EXPECT_EQ(Column("SELECT IDNo || '|' || BadgeNo || '|' || KeyedBy_In FROM VehicleRegistration"),
              CardNumber + "|V005|ADMIN");

    // The same driver again is refused on leaving the identity box.
    Click(in.cmdNew);
    // Reading the card just fills the number; the refusal comes when the focus leaves the box, and
    // the number is then cleared.
    boxes->Expect(
        Box(QStringLiteral("The Driver already register In and haven't register out!"), forms::VbExclamation));
    Click(in.cmdDeviceReader);
    FocusTo(in.txtCompany);
    EXPECT_EQ(in.cboIdentificationNo.Text(), QString());

    // Out: the card again, and the open entry is completed.
    SelectTab(W().SSTab_Vehicle, 1);
    gate::VehicleOutTab &out = W().Out;
    Click(out.cmdNew);
    Click(out.cmdDeviceReader);
    FocusTo(out.txtCompany);
    // The lookup has found the row written by the entry above, the first in the table.
    EXPECT_EQ(W().State.CurrentVRId, 1);
    out.txtRemarks.SetText(QStringLiteral("empty"));
    Save(out);
    // One value without a comma also shows that the exit completed the existing row and added no
    // second one.
    EXPECT_EQ(Column("SELECT Remarks || '|' || Date_Out || '|' || KeyedBy_Out FROM VehicleRegistration"),
              "empty|2026-03-05|ADMIN");

    // A driver who never came in: an exit-only row, and his photo.
    Click(out.cmdNew);
    FocusTo(out.cboIdentificationNo);
    out.cboIdentificationNo.SetText(QStringLiteral("900101015555"));
    FocusTo(out.txtDriver);
    out.txtDriver.SetText(QStringLiteral("Walk Out"));
    out.txtCompany.SetText(QStringLiteral("Nowhere"));
    out.cboVehicleNo->SetText(QStringLiteral("ABC 9"));
    out.cboVehicleType.SetText(QStringLiteral("VAN"));
    Save(out);
    // In SQL, NULL joined to text stays NULL, so a missing Date_In passes through the
    // concatenation and COALESCE turns it into a dash.
    EXPECT_EQ(Column("SELECT COALESCE(BadgeNo, '-') || '|' || COALESCE(Date_In || '', '-') FROM VehicleRegistration "
                     "WHERE IDNo = '900101015555'"),
              "-|-");
    EXPECT_TRUE(QFile::exists(PhotoFilePath(ImagesFolder(), QStringLiteral("900101015555"))));
}

} // namespace
} // namespace desk::testing
