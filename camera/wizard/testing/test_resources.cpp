/*
 * Supplies the wizard's dialogs and texts from memory, so that no module file is needed. The
 * constructor fills two public maps, which a test may change before the wizard looks an id up.
 * TestLoader hands out a fresh TestResources for each load that succeeds, so changes to one do not
 * reach the next.
 */
#include "camera/wizard/testing/test_resources.h"

namespace wizard::testing {

using dialogs::ControlKind;

TestResources::TestResources()
{
    // Positions and sizes are in dialog units, which the wizard converts to pixels with the
    // dialog's font. The trailing true on Back and Next makes them start disabled.
    dialogs[IDD_WIZARD_FRAME] = {
        IDD_WIZARD_FRAME,
        QStringLiteral("Camera Setup"),
        QSize(318, 176),
        QStringLiteral("MS Shell Dlg"),
        8,
        {
            {IDC_PREVIEW, ControlKind::BlackFrame, {}, QRect(7, 7, 176, 144)},
            {IDC_PAGE_HOST, ControlKind::GroupBox, QStringLiteral("Anti-flicker"), QRect(190, 7, 121, 144)},
            {IDC_BACK, ControlKind::PushButton, QStringLiteral("< &Back"), QRect(148, 156, 50, 14), true},
            {IDC_NEXT, ControlKind::PushButton, QStringLiteral("&Next >"), QRect(200, 156, 50, 14), true},
            {IDC_CLOSE, ControlKind::PushButton, QStringLiteral("Close"), QRect(261, 156, 50, 14)},
        }};
    // At 117 by 128 units the page fits inside the frame's 121 by 144 group box.
    dialogs[IDD_ANTI_FLICKER] = {
        IDD_ANTI_FLICKER,
        {},
        QSize(117, 128),
        QStringLiteral("MS Shell Dlg"),
        8,
        {
            {1011, ControlKind::Text, QStringLiteral("Fluorescent light flickers"), QRect(6, 16, 105, 10)},
            {1012, ControlKind::Text, QStringLiteral("with the mains: 50 or 60 Hz."), QRect(6, 28, 105, 10)},
            {IDC_FLICKER_SWITCH, ControlKind::PushButton, QStringLiteral("&Switch anti-flicker"),
             QRect(6, 48, 105, 16)},
        }};
    dialogs[IDD_WAIT_BOX] = {
        IDD_WAIT_BOX,
        QStringLiteral("Camera Setup"),
        QSize(180, 40),
        QStringLiteral("MS Shell Dlg"),
        8,
        {
            {1020, ControlKind::Text, QStringLiteral("Please wait while the camera starts..."), QRect(10, 14, 160, 12)},
        }};
    // The product name takes the place of the "%s".
    strings[IDS_CAPTION] = QStringLiteral("%s Setup");
    strings[IDS_CAMERA_LOST] = QStringLiteral(
        "The camera was disconnected. Plug it in again and press OK, or Cancel to quit.");
    strings[IDS_NO_CAMERA] = QStringLiteral("The camera cannot be found. Check that it is plugged in.");
}

const dialogs::DialogTemplate *TestResources::Dialog(int id) const
{
    auto it = dialogs.find(id);
    // Points into the map, so it holds only until the entry is erased or this object goes.
    return it == dialogs.end() ? nullptr : &it->second;
}

QString TestResources::String(int id) const
{
    auto it = strings.find(id);
    return it == strings.end() ? QString() : it->second;
}

ResourceLoader TestLoader::Loader()
{
    // Captures this, so the TestLoader must outlive the loader it gives.
    return [this](const std::string &name) -> std::unique_ptr<Resources> {
        // Counted first, so refused loads count as well.
        ++loads;
        if (fails || name != ResourceModule)
            return nullptr;
        return std::make_unique<TestResources>();
    };
}

} // namespace wizard::testing
