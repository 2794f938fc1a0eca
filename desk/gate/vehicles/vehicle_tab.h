#pragma once

#include "desk/records/vehicle_records.h"

#include "desk/base/record_navigation.h"
#include "desk/common/pending_photo.h"
#include "desk/common/record_buttons.h"
#include "desk/common/record_mode.h"

#include "platform/capture/capture_box.h"
#include "platform/db/recordset.h"
#include "platform/forms/buttons.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/lists.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/tab_strip.h"
#include "platform/forms/text_box.h"

#include <functional>
#include <memory>

namespace desk::gate {

class FrmVehicleReg;

inline const QString NoRecordFound = QStringLiteral("There is no record found!");
inline const QString DriverStillInside = QStringLiteral("The Driver already register In and haven't register out!");

// What the two tabs of the vehicle window share: one tab is in use at a
// time, since a change of tab starts the shown tab afresh.
struct VehicleWindowState {
    RecordMode Mode = RecordMode::Normal;
    // The row shown on the tab; 0 when none has been picked.
    qint64 CurrentVRId = 0;
    // The rows the navigation walks; null while navigation is off.
    std::unique_ptr<db::Recordset> BrowseRecordset;
    bool ReaderActive = false;
    QString ReaderPort;
    // The logged-in user, trimmed, for the rights checks.
    QString KeyedByUser;
    // The identity number last read from a card, so that a name read with it
    // stays while the identity box holds it.
    QString CardIdNo;
    // "Y" while a save runs the live camera for a driver without a photo.
    QString PhotoPending;
    bool BadgeCheckBusy = false;
};

// One tab of the vehicle window, "IN" or "OUT": the same fields, buttons,
// navigation and photo area, named with the tab's ending ("cmdNewIn",
// "cmdNewOut"), and the procedures both tabs run on them. The In and Out
// classes add their handlers.
class VehicleTab {
public:
    enum class Side { In, Out };

    VehicleTab(FrmVehicleReg &window, forms::TabPage &page, Side side);
    virtual ~VehicleTab() = default;
    VehicleTab(const VehicleTab &) = delete;
    VehicleTab &operator=(const VehicleTab &) = delete;

    // The state procedures of the tab.
    void NavigationButton(bool enabled);
    void Cmdbutton();
    void Initial(bool keepId);
    void ShowRecord(const records::VehicleVisit &visit);
    void LoadDefaultPicture();
    void OptionOff_Click();
    // Closes and drops the browse; the camera let go.
    void Release();

    QString VehicleNoText() const;
    // The fields as shown, the identity number trimmed.
    records::VehicleValues Shown() const;
    void SetVehicleNo(const QString &text);
    forms::Control &VehicleNoControl();

protected:
    FrmVehicleReg &window_;
    VehicleWindowState &state_;
    forms::TabPage &page_;
    const Side side_;

    QString Ending() const { return side_ == Side::In ? QStringLiteral("In") : QStringLiteral("Out"); }
    QString Named(const char *name) const { return QLatin1String(name) + Ending(); }
    QString Suffixed(const char *name) const { return QLatin1String(name) + '_' + Ending(); }

public:
    forms::CommandButton cmdNew{page_, Named("cmdNew"), QStringLiteral("New")};
    forms::CommandButton cmdEdit{page_, Named("cmdEdit"), QStringLiteral("Edit")};
    forms::CommandButton cmdDelete{page_, Named("cmdDelete"), QStringLiteral("Delete")};
    forms::CommandButton cmdSave{page_, Named("cmdSave"), QStringLiteral("Save")};
    forms::CommandButton cmdCancel{page_, Named("cmdCancel"), QStringLiteral("Cancel")};

    forms::Label lblIdentificationNo{page_, Named("lblIdentificationNo"), QStringLiteral("Identification#:")};
    forms::ComboBox cboIdentificationNo{page_, Suffixed("cboIdentificationNo")};
    forms::CommandButton cmdDeviceReader{page_, Named("cmdDeviceReader"), QStringLiteral("Device Reader")};
    forms::Label lblDriver{page_, Named("lblDriver"), QStringLiteral("Driver's Name:")};
    forms::TextBox txtDriver{page_, Suffixed("txtDriver")};
    forms::Label lblBadgeNo{page_, Named("lblBadgeNo"), QStringLiteral("Badge No:")};
    forms::ComboBox cboBadgeNo{page_, Suffixed("cboBadgeNo")};
    forms::Label lblCompany{page_, Named("lblCompany"), QStringLiteral("Company / Site:")};
    forms::TextBox txtCompany{page_, Suffixed("txtCompany")};
    forms::Label lblContactNo{page_, Named("lblContactNo"), QStringLiteral("Driver Contact #: ")};
    forms::TextBox txtContactNo{page_, Suffixed("txtContactNo")};
    forms::Label lblVehicleNo{page_, Named("lblVehicleNo"),
                              side_ == Side::In ? QStringLiteral("Vehicle  #:") : QStringLiteral("Vehicle  #: ")};
    // A text box on the In tab, a list of the vehicles on the Out tab.
    std::unique_ptr<forms::TextBox> txtVehicleNo =
        side_ == Side::In ? std::make_unique<forms::TextBox>(page_, Suffixed("txtVehicleNo")) : nullptr;
    std::unique_ptr<forms::ComboBox> cboVehicleNo =
        side_ == Side::Out ? std::make_unique<forms::ComboBox>(page_, Suffixed("cboVehicleNo")) : nullptr;
    forms::Label lblVehicleType{page_, Named("lblVehicleType"), QStringLiteral("Vehicle Type:")};
    forms::ComboBox cboVehicleType{page_, Suffixed("cboVehicleType"), forms::ComboBox::Style::DropdownList};
    forms::Label lblDONo{page_, Named("lblDONo"), QStringLiteral("DO #: ")};
    forms::TextBox txtDONo{page_, Suffixed("txtDONo")};
    forms::Label lblInvoice{page_, Named("lblInvoice"),
                            side_ == Side::In ? QStringLiteral("Invoice #: ") : QStringLiteral("Invoice #:")};
    forms::TextBox txtInvoice{page_, Suffixed("txtInvoice")};
    forms::Label lblLocation{page_, Named("lblLocation"), QStringLiteral("Location:")};
    forms::TextBox txtLocation{page_, Suffixed("txtLocation")};
    forms::Label lblRemarks{page_, Named("lblRemarks"), QStringLiteral("Remark:")};
    forms::TextBox txtRemarks{page_, Suffixed("txtRemarks")};

    forms::Frame fraSecurity{page_, Named("fraSecurity"), QStringLiteral("Security Use [ %1 ]").arg(Ending())};
    forms::Label lblKeyedBy{fraSecurity, Named("lblKeyedBy"), QStringLiteral("Keyed By:")};
    forms::TextBox txtKeyedBy{fraSecurity, Suffixed("txtKeyedBy")};
    forms::Label lblDate{fraSecurity, Named("lblDate"),
                         side_ == Side::In ? QStringLiteral("Date In:") : QStringLiteral("Date Out:")};
    forms::TextBox txtDate{fraSecurity, Suffixed("txtDate")};
    forms::Label lblTime{fraSecurity, Named("lblTime"),
                         side_ == Side::In ? QStringLiteral("Time  In:") : QStringLiteral("Time Out:")};
    forms::TextBox txtTime{fraSecurity, Suffixed("txtTime")};

    forms::CommandButton cmdExit{page_, Named("cmdExit"), QStringLiteral("Exit")};

    forms::Frame fraNavigation{page_, Named("fraNavigation")};
    forms::Label lblNavigation{fraNavigation, Named("lblNavigation"), QStringLiteral("Navigation :")};
    forms::OptionButton OptionOn{fraNavigation, Named("OptionOn"), QStringLiteral("On")};
    forms::OptionButton OptionOff{fraNavigation, Named("OptionOff"), QStringLiteral("Off")};
    forms::CommandButton cmdTop{fraNavigation, Named("cmdTop"), QStringLiteral("Top")};
    forms::CommandButton cmdPrev{fraNavigation, Named("cmdPrev"), QStringLiteral("Prev")};
    forms::CommandButton cmdNext{fraNavigation, Named("cmdNext"), QStringLiteral("Next")};
    forms::CommandButton cmdEnd{fraNavigation, Named("cmdEnd"), QStringLiteral("End")};

    forms::Frame fraPhoto{page_, Named("fraPhoto")};
    forms::Image V_Image{fraPhoto, Suffixed("V_Image")};
    capture::CaptureBox V_Video{fraPhoto, Suffixed("V_Video")};
    forms::CommandButton cmdCapture{page_, Named("cmdCapture"), QStringLiteral("Recapture")};

protected:
    // The handlers of the tab's record buttons, its "On" and its identity
    // box, wired alike on both tabs: every click but Save's runs trapped, and
    // the identity box is looked up when a number is picked from its list
    // and when the box is left.
    struct TabHandlers {
        std::function<void()> add, cancel, save, on;
        std::function<void(RecordMode mode)> startChange; // Edit and Delete
        std::function<void()> lookUp;
    };
    void ConnectHandlers(const TabHandlers &handlers);
    // Runs action when an entry is picked from the list (not when a text is typed).
    static void WhenPicked(forms::ComboBox &list, const std::function<void()> &action);
    // New: the default picture and "NEW" with no row picked; then the tab's
    // own steps; then keyed by, date and time stamped now and the Device
    // Reader offered when a reader is set up.
    void StartNew(const std::function<void()> &steps);
    // Save by the mode: the tab's new or edited row, or the shown row
    // deleted; in any other mode, otherwise. Errors show the common box.
    void SaveByMode(const std::function<void()> &saveNew, const std::function<void()> &saveEdit,
                    const std::function<void()> &otherwise);

    StepButtons Steps() { return {cmdTop, cmdPrev, cmdNext, cmdEnd}; }
    // The eleven fields New, Edit and Delete open.
    std::vector<forms::Control *> Fields();
    // Opens the browse on the tab's rows and shows the first.
    void OpenBrowse();
    // "On": the browse opened, the navigation enabled and its first row
    // shown in "NORMAL".
    void BrowseFromTop();
    void Browse(NavigationStep step);
    // Keyed by, date and time of an entry or exit started now.
    void StampNow();
    // An exclamation box, then the focus to the field.
    void BlackListWarning(const QString &idNo);
    void ShowDriverPhoto(const QString &idNo);
    // The live camera off, the photo or the default picture shown.
    void StopLiveView(const QString &idNo);

    // The photo steps of a save for a driver without a photo: the live view
    // runs while "Confirm To Save?" is asked; on Yes a frame is grabbed.
    // False when the save is to stop (No, no images folder, a failing
    // camera): the camera is off again and nothing is written. grabbed gets
    // the frame, pending the photo it becomes (desk/common/photo_capture.h).
    bool ConfirmSave(const QString &idNo, bool photoWanted, const QString &folderTitle, QString &grabbed,
                     PendingPhoto &pending);
    // Runs the write of a save that may have grabbed a photo; write passes
    // beforeCommit to the store, where the frame becomes the driver's photo
    // just before the commit. A write that fails or is refused takes it back.
    using PhotoWrite = std::function<records::VehicleOutcome(const std::function<void()> &beforeCommit)>;
    records::VehicleOutcome WriteWithPhoto(PendingPhoto &pending, const QString &grabbed, const QString &idNo,
                                           const PhotoWrite &write);
    // Says why a write did not happen; false for one that did.
    bool Refused(records::VehicleOutcome outcome);
    // Delete: the row shown (an open entry on the In tab, a finished visit
    // on the Out tab), and the photo with the number's last row.
    void SaveDelete();

    // Edit and Delete begun, once the user's right allows them: the fields emptied and open, no
    // row picked yet (a save has no row to change until one is), the
    // navigation off. False when the user may not.
    bool BeginChange(RecordMode mode);
    // Save in "EDIT": the row picked, the tab's checks, "Confirm To Save?",
    // then write changes it.
    void SaveShownEdit(const std::function<bool()> &checks,
                       const std::function<records::VehicleOutcome(qint64 vrId)> &write);
    // A field that must not be blank (blanks alone count as blank).
    struct Required {
        forms::Control *field;
        QString text;
        const char *message;
    };
    // Refuses at the first blank field.
    bool FilledIn(std::initializer_list<Required> required);
    // After the number's last row went, its photo goes too.
    void DeletePhotoOfLastRow(const QString &idNo);
    void Saved();

    // The Recapture and Device Reader buttons.
    void cmdCapture_Click();
    void cmdDeviceReader_Click();

private:
    void LayOut();
    void ConnectShared();
};

} // namespace desk::gate
