// Every save that takes a photo takes it with the database free: another
// desk's write while the camera grabs and the frame is written is stored at
// once, and the save then stores its row with the photo. Each case names
// the file whose save it runs; scripts/check-photo-saves.sh fails on a file
// that takes or stores a photo and has no case here.

#include "desk/common/pending_photo.h"
#include "desk/gate/vehicles/vehicle_test_support.h"
#include "desk/registration/registration_window_test.h"

#include "desk/base/session.h"
#include "desk/testing/boxes.h"
#include "platform/core/runtime_error.h"
#include "platform/db/connection.h"

#include <QFileInfo>
#include <QImage>

#include <functional>

namespace desk::testing {
namespace {

using forms::testing::Click;
using forms::testing::FocusTo;
using forms::testing::PressKey;
using forms::testing::SelectTab;
using forms::testing::Type;

const QString Newcomer = QStringLiteral("700303037777");

// A second connection that writes a visitor row of its own while the photo
// is taken, waiting at most a second for the database.
class OtherDesk {
public:
    OtherDesk()
    {
        connection_.SetCommandTimeout(1);
        connection_.Open(DbConnection().ConnectionString());
    }
    void Write()
    {
        try {
            connection_.Execute(QStringLiteral("INSERT INTO Master (Id, Name) VALUES ('OTHER DESK', 'At The Gate')"));
            failure_.clear();
        } catch (const core::RuntimeError &e) {
            failure_ = e.Description();
        }
    }
    // "" when the write was stored, its error else; "not run" before.
    QString Failure() const { return failure_; }
    long Written()
    {
        return long(
            connection_.ExecuteScalar(QStringLiteral("SELECT count(*) FROM Master WHERE Id = 'OTHER DESK'")).ToLong());
    }

private:
    db::Connection connection_;
    QString failure_ = QStringLiteral("not run");
};

class DeskPhotoSaves : public RegistrationWindowTest {};

TEST_F(DeskPhotoSaves, ASecondConnectionStartsAWriteDuringThePhotoStepAndSucceeds)
{
    struct Case {
        const char *save; // the file whose save runs
        int tab;
        const char *table;
        std::function<void(FrmRegistration &)> fill;
        std::function<forms::CommandButton &(FrmRegistration &)> button;
    } cases[] = {
        {"desk/registration/visits/registration_tab_save.cpp", 0, "Registration",
         [this](FrmRegistration &) {
             StartCheckIn(Newcomer);
             FillVisit(QStringLiteral("V01"));
         },
         [](FrmRegistration &w) -> forms::CommandButton & { return w.tabReg.CmdSaveReg; }},
        {"desk/registration/reference/black_list_save.cpp", 4, "BlackListed",
         [](FrmRegistration &w) {
             Click(w.tabBlack.CmdNewBlack);
             Type(w.tabBlack.ComboBlack_Id, Newcomer);
             FocusTo(w.tabBlack.TxtBlack_Name);
             w.tabBlack.TxtBlack_Name.SetText(QStringLiteral("Lim Bad"));
             w.tabBlack.TxtBlack_Company.SetText(QStringLiteral("Shady Co"));
         },
         [](FrmRegistration &w) -> forms::CommandButton & { return w.tabBlack.CmdSaveBlack; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.save);
        OtherDesk other;
        WhilePhotoTaken during([&] { other.Write(); });
        Open();
        SelectTab(window->TABSMSENTRY, c.tab);
        c.fill(*window);
        boxes->Expect(Box(QStringLiteral("Confirm To Save?"), forms::VbQuestion, forms::VbYes));
        Click(c.button(*window));
        EXPECT_EQ(during.Taken(), 1);
        EXPECT_EQ(other.Failure(), QString());
        EXPECT_EQ(other.Written(), 1);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE Id = ?").arg(QLatin1String(c.table)), {Newcomer})
                      .ToLong(),
                  1);
        EXPECT_FALSE(QImage(Photo(Newcomer)).isNull());
        window.reset();
        for (const char *table : {"Registration", "BlackListed", "Master"})
            DbConnection().Execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        QFile::remove(Photo(Newcomer));
    }
}

class GatePhotoSaves : public VehicleWindowTest {};

TEST_F(GatePhotoSaves, ASecondConnectionStartsAWriteDuringThePhotoStepAndSucceeds)
{
    struct Case {
        const char *save; // the file whose save runs (both through vehicle_tab.cpp's photo step)
        std::function<void(gate::FrmVehicleReg &)> script;
    } cases[] = {
        {"desk/gate/vehicles/vehicle_in_tab.cpp",
         [&](gate::FrmVehicleReg &w) {
             FillNewEntry(w, Newcomer, "B01");
             SaveYes(w.In);
         }},
        {"desk/gate/vehicles/vehicle_out_tab.cpp",
         [&](gate::FrmVehicleReg &w) {
             SelectTab(w.SSTab_Vehicle, 1);
             Click(w.Out.cmdNew);
             Type(w.Out.cboIdentificationNo, Newcomer);
             PressKey(w, Qt::Key_Return);
             Type(w.Out.txtDriver, "Ali");
             w.Out.txtCompany.SetText("Haulage");
             Type(*w.Out.cboVehicleNo, "WXY 1234");
             w.Out.cboVehicleType.SetText("VAN");
             SaveYes(w.Out);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.save);
        OtherDesk other;
        WhilePhotoTaken during([&] { other.Write(); });
        Open(c.script);
        EXPECT_EQ(during.Taken(), 1);
        EXPECT_EQ(other.Failure(), QString());
        EXPECT_EQ(other.Written(), 1);
        EXPECT_EQ(Column(QStringLiteral("SELECT IDNo FROM VehicleRegistration")), QStringList{Newcomer});
        EXPECT_FALSE(QImage(Photo(Newcomer)).isNull());
        for (const char *table : {"VehicleRegistration", "Master"})
            DbConnection().Execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        QFile::remove(Photo(Newcomer));
    }
}

} // namespace
} // namespace desk::testing
