/*
 * Drives the vehicle window in tests as a user would, over rows, photos, a card reader and message
 * boxes that the test controls. SetUp prepares these before the window opens, and TearDown takes
 * the process-wide settings back. A test inserts rows with OpenEntry or FinishedVisit, then gives
 * Open a script that fills a tab and saves it. VehicleTables, Photo and ShowsDefault serve to
 * check the outcome.
 */
#include "desk/gate/vehicles/vehicle_test_support.h"

#include "desk/common/card_read.h"
#include "desk/common/window_catalog.h"
#include "desk/testing/fake_windows.h"
#include "desk/testing/rows.h"
#include "platform/db/fault.h"
#include "platform/forms/show.h"

#include <QDir>

namespace desk::testing {

using forms::testing::FocusTo;
using forms::testing::Type;

// Repeats write with a failure at call 1, then 2 and so on, until a run ends with none fired. A
// write of three calls runs four times: n = 1 to 3 must leave the tables unchanged, n = 4 must
// change them.
void VehicleWindowTest::EveryStepLeavesTheTables(const std::function<QStringList()> &tables,
                                                 const std::function<void()> &write)
{
    const QStringList before = tables();
    const QString errorBox = InjectedFailureBox().text;
    for (int n = 1;; ++n) {
        AnsweredBoxes shown;
        bool fired = false;
        {
            db::testing::FailNthCall fail(n);
            write();
            fired = fail.Fired();
        }
        if (!fired) {
            EXPECT_NE(tables(), before);
            return;
        }
        // The boxes are collected afresh on each pass, so this wants one error box per failure.
        EXPECT_EQ(shown.texts.count(errorBox), 1) << n;
        EXPECT_EQ(tables(), before) << "failure at call " << n;
    }
}

void VehicleWindowTest::SetUp()
{
    GateWindowTest::SetUp();
    qputenv("CALVANE_CAPTURE_DEVICES", "simulated");
    UseImagesFolder();
    // The default picture, blue, tells itself from a photo.
    MakeJpeg(File(QStringLiteral("Pelmo.jpg")), Qt::blue);
    for (const char *badge : {"B01", "B02", "B03"})
        BadgeRow(QLatin1String(badge), QStringLiteral("Vehicle")).Insert();
    for (const char *type : {"VAN", "LORRY"})
        Row("preVehicleType").Set("VehicleType", QString::fromLatin1(type)).Insert();
    RegisterFakeWindows();
    // Each reader is a copy of card as it stands when the window asks for one; seen is shared by
    // pointer, so its contents outlast the reader.
    SetCardReaderFactory([this] {
        auto reader = std::make_unique<FakeCardReader>();
        *reader = card;
        reader->seen = &seen;
        return reader;
    });
}

void VehicleWindowTest::TearDown()
{
    // The factory holds this fixture's pointer, so it must not outlive the test.
    SetCardReaderFactory({});
    qunsetenv("CALVANE_CAPTURE_DEVICES");
    GateWindowTest::TearDown();
}

void VehicleWindowTest::Open(const std::function<void(gate::FrmVehicleReg &)> &script)
{
    std::unique_ptr<forms::Window> window = MakeWindow(QStringLiteral("FrmVehicleReg"));
    ASSERT_TRUE(window);
    // Registered first, because ShowModal returns only once the window has closed.
    windows.On<gate::FrmVehicleReg>(script);
    forms::ShowModal(*window, nullptr);
}

// Moving the focus on is what runs the look-up; setting the text alone is not leaving the box.
void VehicleWindowTest::EnterId(gate::VehicleTab &tab, const QString &id)
{
    FocusTo(tab.cboIdentificationNo);
    tab.cboIdentificationNo.SetText(id);
    FocusTo(tab.txtDriver);
}

void VehicleWindowTest::EnterBadge(gate::VehicleTab &tab, const QString &badge)
{
    FocusTo(tab.cboBadgeNo);
    tab.cboBadgeNo.SetText(badge);
    FocusTo(tab.txtCompany);
}

// The name follows the identity number, so the look-up on leaving that box cannot overwrite it.
// Nothing is saved yet.
void VehicleWindowTest::FillNewEntry(gate::FrmVehicleReg &w, const QString &id, const QString &badge)
{
    forms::testing::Click(w.In.cmdNew);
    EnterId(w.In, id);
    w.In.txtDriver.SetText("Ali");
    EnterBadge(w.In, badge);
    w.In.txtCompany.SetText("Haulage");
    w.In.txtVehicleNo->SetText("WXY 1234");
    w.In.cboVehicleType.SetText("LORRY");
    Type(w.In.txtRemarks, "delivery");
}

void VehicleWindowTest::SaveYes(gate::VehicleTab &tab)
{
    // Queued before the click, since the question appears while the click is still running.
    boxes->Expect(Box(QStringLiteral("Confirm To Save?"), forms::VbQuestion, forms::VbYes));
    forms::testing::Click(tab.cmdSave);
}

// Without Date_Out and Time_Out the visit stays open.
void VehicleWindowTest::OpenEntry(const QString &id, const QString &badge, const QString &name)
{
    VehicleRegistrationRow(id)
        .Set("Name", name)
        .Set("Company", "Haulage")
        .Set("BadgeNo", badge)
        .Set("VehicleNo", "WXY 1234")
        .Set("VehicleType", "VAN")
        .Set("Remarks", "entry remark")
        .Set("Date_In", Monday)
        .Set("Time_In", QTime(8, 0))
        .Insert();
}

void VehicleWindowTest::FinishedVisit(const QString &id, const QString &name)
{
    VehicleRegistrationRow(id)
        .Set("Name", name)
        .Set("Company", "Haulage")
        .Set("BadgeNo", "B09")
        .Set("VehicleNo", "OLD 1")
        .Set("VehicleType", "VAN")
        .Set("Date_In", Monday.addDays(-3))
        .Set("Time_In", QTime(8, 0))
        .Set("Date_Out", Monday.addDays(-3))
        .Set("Time_Out", QTime(9, 0))
        .Insert();
}

QStringList VehicleWindowTest::VehicleTables()
{
    return TableRows("VehicleRegistration", "VRId") + TableRows("Master", "Id");
}

QString VehicleWindowTest::Photo(const QString &id) const { return QDir(ImagesFolder()).filePath(id + ".jpg"); }

bool VehicleWindowTest::ShowsDefault(const gate::VehicleTab &tab)
{
    const QImage &shown = tab.V_Image.Picture();
    // JPEG is lossy, so the blue is matched by range: 255 blue and 0 red may drift a little and
    // still pass.
    return tab.V_Image.Visible() && !shown.isNull() && qBlue(shown.pixel(0, 0)) > 200 && qRed(shown.pixel(0, 0)) < 60;
}

} // namespace desk::testing
