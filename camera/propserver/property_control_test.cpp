// One row of a ranged page against a property of our own: the slider's
// offset, the scroll codes that reach the camera, the Auto box, Set
// Default in the committed mode, and a refused set.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "camera/propserver/property_control.h"

namespace {

using namespace propserver;

struct Sent {
    LONG value;
    LONG mode;
};

// Stands in for the filter's interface with plain fields that a test may change before or after
// the control is made. It ignores the property number, and its reference counts are constant
// because the fixture owns it.
class FakeProperty : public filters::IRangedProperties {
public:
    virtual ~FakeProperty() = default;
    com::HRESULT QueryInterface(const GUID &, void **) override { return com::E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    com::HRESULT GetRange(LONG, LONG *minimum, LONG *maximum, LONG *step, LONG *defaultValue, LONG *capsFlags) override
    {
        // Only the range call fails when the property is not served. Get still succeeds, so the
        // control gets past its first read and gives up at the second.
        if (!served)
            return com::E_PROP_ID_UNSUPPORTED;
        *minimum = low;
        *maximum = high;
        *step = stepSize;
        *defaultValue = fallback;
        *capsFlags = caps;
        return com::S_OK;
    }
    com::HRESULT Set(LONG, LONG v, LONG m) override
    {
        // Recorded before the refusal, so a refused set still appears in the list while value and
        // mode stay as they were.
        sent.push_back({v, m});
        if (refuse)
            return com::E_INVALIDARG;
        value = v;
        mode = m;
        return com::S_OK;
    }
    com::HRESULT Get(LONG, LONG *v, LONG *m) override
    {
        *v = value;
        *m = mode;
        return com::S_OK;
    }

    // The starting values call for an offset of 10. Both capability bits are set, so the Auto box
    // is enabled, and mode 2 leaves it unticked.
    LONG low = -10, high = 10, fallback = 0, caps = 3, stepSize = 1;
    LONG value = -3, mode = 2;
    bool served = true, refuse = false;
    std::vector<Sent> sent;
};

class PropertyControlTest : public ::testing::Test {
protected:
    // Index 5 is the place on the screen, which holds property 7. The control keeps a reference to
    // the row, which is good because the table is static.
    const PropertyRow &row = ProcAmpRows().at(5); // white balance: slider 1014, value 1022, Auto 1030
    dialogs::DialogModel dialog{ProcAmpTemplate()};
    FakeProperty camera;
};

TEST_F(PropertyControlTest, ANegativeMinimumShiftsTheSliderAndComesOffAgain)
{
    // The range -10 to 10 becomes 0 to 20, and the value -3 stands at -3 + 10 = 7.
    PropertyControl control(dialog, row, camera);
    ASSERT_TRUE(control.Valid());
    EXPECT_EQ(dialog.RangeMin(row.slider), 0);
    EXPECT_EQ(dialog.RangeMax(row.slider), 20);
    EXPECT_EQ(dialog.Position(row.slider), 7);
    EXPECT_EQ(dialog.Text(row.valueBox), "-3");
    EXPECT_TRUE(dialog.Enabled(row.autoBox));
    EXPECT_FALSE(dialog.Checked(row.autoBox)) << "manual";

    // Moves the slider without sending anything; the notification below makes the row read 15 and
    // send 15 - 10 = 5.
    dialog.SetPosition(row.slider, 15);
    control.Scrolled(dialogs::SB_THUMBTRACK);
    ASSERT_EQ(camera.sent.size(), 1u);
    EXPECT_EQ(camera.sent[0].value, 5);
    EXPECT_EQ(camera.sent[0].mode, 2) << "in the current mode";
    EXPECT_EQ(dialog.Text(row.valueBox), "5");
}

TEST_F(PropertyControlTest, OnlyTheLiveScrollCodesReachTheCamera)
{
    PropertyControl control(dialog, row, camera);
    // Goes through the codes 0 to 8. The three left out of the live list are 4, 6 and 7: thumb
    // position, top and bottom. The list is cleared each time, so each code is judged alone.
    for (int code = 0; code <= 8; ++code) {
        camera.sent.clear();
        control.Scrolled(code);
        const bool live = code == 0 || code == 1 || code == 2 || code == 3 || code == 5 || code == 8;
        EXPECT_EQ(camera.sent.size(), live ? 1u : 0u) << "scroll code " << code;
    }
}

TEST_F(PropertyControlTest, SetDefaultUsesTheCommittedModeAndShowsIt)
{
    // Set before construction, because the constructor takes its committed mode from this first
    // read.
    camera.mode = 1; // automatic when the page opened
    PropertyControl control(dialog, row, camera);
    EXPECT_TRUE(dialog.Checked(row.autoBox));
    // Ticking and clicking are separate steps here: the handler reads the box's state, so the test
    // has to change it first.
    dialog.SetChecked(row.autoBox, false);
    control.AutoClicked();
    EXPECT_EQ(camera.mode, 2);
    control.ApplyDefault();
    EXPECT_EQ(camera.sent.back().value, 0);
    EXPECT_EQ(camera.sent.back().mode, 1) << "the mode committed, not the one chosen since";
    EXPECT_TRUE(dialog.Checked(row.autoBox));
    // The default 0 lies at position 0 + 10 = 10.
    EXPECT_EQ(dialog.Position(row.slider), 10);

    // After Apply the chosen mode is the committed one.
    dialog.SetChecked(row.autoBox, false);
    control.AutoClicked();
    // Makes mode 2 the committed one, so the same Set Default that sent mode 1 above now sends 2
    // and leaves the box unticked.
    control.Commit();
    control.ApplyDefault();
    EXPECT_EQ(camera.sent.back().mode, 2);
    EXPECT_FALSE(dialog.Checked(row.autoBox));
}

TEST_F(PropertyControlTest, ARefusedSetShowsWhatTheCameraHolds)
{
    PropertyControl control(dialog, row, camera);
    // Refuses only after construction, so the row is valid and holds -3. Position 20 then asks for
    // 10, the set fails, and the read back brings text and slider to -3 and 7 again.
    camera.refuse = true;
    dialog.SetPosition(row.slider, 20);
    control.Scrolled(dialogs::SB_ENDSCROLL);
    EXPECT_EQ(dialog.Text(row.valueBox), "-3");
    EXPECT_EQ(dialog.Position(row.slider), 7);
}

TEST_F(PropertyControlTest, TheSliderMovesByTheCamerasStepForALineAndForAPage)
{
    // The steps reach the slider in the constructor, so the camera's range has to be in place
    // before the control is made.
    camera.low = 0;
    camera.high = 255;
    camera.stepSize = 16;
    PropertyControl control(dialog, row, camera);
    EXPECT_EQ(dialog.LineSize(row.slider), 16);
    EXPECT_EQ(dialog.PageSize(row.slider), 16);
}

TEST_F(PropertyControlTest, WideRangesKeepTheirBoundsAndUnservedRowsStayInert)
{
    // The offset is 100000, so the positions run from 0 to 200000 and the value 0 stands in the
    // middle.
    camera.low = -100000;
    camera.high = 100000;
    camera.value = 0;
    {
        // The scope ends the first control before a second one takes over the same dialog.
        PropertyControl control(dialog, row, camera);
        EXPECT_EQ(dialog.RangeMin(row.slider), 0);
        EXPECT_EQ(dialog.RangeMax(row.slider), 200000) << "not cut to 16 bits";
        EXPECT_EQ(dialog.Position(row.slider), 100000);
    }
    camera.served = false;
    PropertyControl control(dialog, row, camera);
    EXPECT_FALSE(control.Valid());
    // The first control had enabled these, so the check shows that an unserved row is greyed anew
    // and not merely left alone.
    for (int id : {row.label, row.slider, row.valueBox, row.autoBox})
        EXPECT_FALSE(dialog.Enabled(id)) << id;
    camera.sent.clear();
    // A live code, so only the row's invalid state can keep it from reaching the camera.
    control.Scrolled(dialogs::SB_THUMBTRACK);
    control.ApplyDefault();
    EXPECT_TRUE(camera.sent.empty());
}

} // namespace
