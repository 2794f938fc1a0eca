#pragma once

#include "desk/visitors/cap_form.h"
#include "desk/visitors/menu_bar.h"

#include "platform/forms/buttons.h"
#include "platform/forms/frame.h"
#include "platform/forms/label.h"
#include "platform/forms/lists.h"
#include "platform/forms/text_box.h"
#include "platform/forms/window.h"

#include <memory>

namespace desk {

// Where the setup window and its capture window go, in twips: side by side
// from the setup window's left edge, each moved to the screen's left edge
// when it would start beyond the screen's width.
struct StagePlacement {
    int stageLeft;
    int captureLeft;
};
StagePlacement PlaceStage(int stageLeft, int stageWidth, int captureWidth, int screenWidth);

// "Video Display Setup": chooses, connects and previews a capture device in
// the capture window beside it, opens the device's dialogs, shows its
// capabilities, edits the frame and stream options of the capture window's
// control and tries them with a frame or a stream capture. Modeless, one
// instance; it writes no setting anywhere: the values live in the capture
// window's control while that window is loaded.
class Stage : public forms::Window, public CaptureStatusView {
    Q_OBJECT
public:
    Stage();
    ~Stage() override;

    // The capture window, made (hidden) at the first reference.
    CapForm &capForm();
    capture::CaptureBox &Capture1() { return capForm().Capture1; }
    int CaptureMode() const { return captureMode_; }

    // Copies every option field into the capture control, in order; a field
    // that is not a number, or a value the control refuses, stops it there
    // with the common error box (what came before is applied).
    bool SetCaptureValues();

    void ShowCounters(long frames, long dropped, long samples, long timeMs) override;
    void ShowStatus(const QString &text) override;

    visitors::MenuBar menuBar{*this};
    visitors::Menu mnuFile{menuBar, "mnuFile", "&File"};
    visitors::MenuItem File_Exit{mnuFile, "File_Exit", "E&xit"};
    visitors::Menu mnuCapture{menuBar, "mnuCapture", "&Capture"};
    visitors::MenuItem Capture_Frames{mnuCapture, "Capture_Frames", "&Frames"};
    visitors::MenuItem Capture_Streams{mnuCapture, "Capture_Streams", "&Streams"};

    forms::Frame fraCommands{*this, "fraCommands", "Commands"};
    forms::Label lblDevice{fraCommands, "lblDevice", "Device:"};
    forms::ComboBox Combo1{fraCommands, "Combo1", forms::ComboBox::Style::DropdownList};
    forms::CommandButton CmdConnect{fraCommands, "CmdConnect", "Connect"};
    forms::CommandButton CmdPreview{fraCommands, "CmdPreview", "Preview On"};

    forms::Frame fraDevice{*this, "fraDevice", "Device"};
    forms::Label lblDevIndex{fraDevice, "lblDevIndex", "Device Index:"};
    forms::Label DevIndex{fraDevice, "DevIndex"};
    forms::Label lblDevName{fraDevice, "lblDevName", "Device Name:"};
    forms::Label LblDevName{fraDevice, "LblDevName"};
    forms::Label lblDevVersion{fraDevice, "lblDevVersion", "Device Version:"};
    forms::Label LblDevVersion{fraDevice, "LblDevVersion"};

    forms::Frame fraCapabilities{*this, "fraCapabilities", "Driver Capabilities "};
    forms::CheckBox ChkOverLay{fraCapabilities, "ChkOverLay"};
    forms::Label lblOverLay{fraCapabilities, "lblOverLay", "Has Overlay"};
    forms::CheckBox ChkDlgVideoSource{fraCapabilities, "ChkDlgVideoSource"};
    forms::Label lblDlgVideoSource{fraCapabilities, "lblDlgVideoSource", "Has Video Source Dialog"};
    forms::CheckBox ChkDlgVideoFormat{fraCapabilities, "ChkDlgVideoFormat"};
    forms::Label lblDlgVideoFormat{fraCapabilities, "lblDlgVideoFormat", "Has Video Format Dialog"};
    forms::CheckBox ChkDlgVideoDisplay{fraCapabilities, "ChkDlgVideoDisplay"};
    forms::Label lblDlgVideoDisplay{fraCapabilities, "lblDlgVideoDisplay", "Has Video Display Dialog"};
    forms::CheckBox ChkDriverSuppPal{fraCapabilities, "ChkDriverSuppPal"};
    forms::Label lblDriverSuppPal{fraCapabilities, "lblDriverSuppPal", "Driver Supplies Palettes"};

    forms::Frame fraDialogs{*this, "fraDialogs", "Dialogs"};
    forms::CommandButton CmdFormat{fraDialogs, "CmdFormat", "Video Format"};
    forms::CommandButton CmdSource{fraDialogs, "CmdSource", "Video Source"};
    forms::CommandButton CmdDisplay{fraDialogs, "CmdDisplay", "Video Display"};
    forms::CommandButton CmdCompress{fraDialogs, "CmdCompress", "Video Compression"};

    forms::Frame fraCapture{*this, "fraCapture", "Capture"};
    forms::TextBox EdtFile{fraCapture, "EdtFile"};
    forms::CommandButton CmdCapFN{fraCapture, "CmdCapFN", "..."};
    forms::CommandButton CmdCap{fraCapture, "CmdCap", "Capture Frame"};

    forms::Frame FrmOptions{*this, "FrmOptions", "Capture Frame Options"};
    forms::CheckBox ChkProg{FrmOptions, "ChkProg", "Progressive JPG"};
    forms::CheckBox ChkAutoSave{FrmOptions, "ChkAutoSave", "AutoSave"};
    forms::CheckBox ChkAutoInc{FrmOptions, "ChkAutoInc", "AutoIncrement"};
    forms::Label lblChrom{FrmOptions, "lblChrom", "ChromFactor:"};
    forms::TextBox EdtChrom{FrmOptions, "EdtChrom"};
    forms::Label lblLum{FrmOptions, "lblLum", "LumFactor:"};
    forms::TextBox EdtLum{FrmOptions, "EdtLum"};
    forms::Label lblInterval{FrmOptions, "lblInterval", "Interval:"};
    forms::TextBox EdtInterval{FrmOptions, "EdtInterval"};
    forms::Label lblPass{FrmOptions, "lblPass", "Password:"};
    forms::TextBox EdtPass{FrmOptions, "EdtPass"};
    forms::Label lblCapLeft{FrmOptions, "lblCapLeft", "CaptionLeft:"};
    forms::TextBox EdtCapLeft{FrmOptions, "EdtCapLeft"};
    forms::Label lblCapTop{FrmOptions, "lblCapTop", "CaptionTop:"};
    forms::TextBox EdtCapTop{FrmOptions, "EdtCapTop"};
    forms::Label lblCaption{FrmOptions, "lblCaption", "Caption:"};
    forms::TextBox EdtCaption{FrmOptions, "EdtCaption"};

    forms::Frame StrmOptions{*this, "StrmOptions", "Capture Stream Options"};
    forms::CheckBox ChkAudio{StrmOptions, "ChkAudio", "Capture Audio"};
    forms::CheckBox ChkYield{StrmOptions, "ChkYield", "Background Capture"};
    forms::Label lblRate{StrmOptions, "lblRate", "Frame Rate (fps)"};
    forms::TextBox EdtRate{StrmOptions, "EdtRate"};
    forms::Label lblLimit{StrmOptions, "lblLimit", "Time Limit (sec)"};
    forms::TextBox EdtLimit{StrmOptions, "EdtLimit"};
    forms::Label lblAttrib{StrmOptions, "lblAttrib", "Audio Attributes:"};
    forms::ComboBox ComboAttrib{StrmOptions, "ComboAttrib", forms::ComboBox::Style::DropdownList};
    forms::Label lblFrames{StrmOptions, "lblFrames", "Total Frames"};
    forms::Label LblFrames{StrmOptions, "LblFrames"};
    forms::Label lblFrmDrop{StrmOptions, "lblFrmDrop", "Frames Dropped"};
    forms::Label LblFrmDrop{StrmOptions, "LblFrmDrop"};
    forms::Label lblSamples{StrmOptions, "lblSamples", "Total Samples"};
    forms::Label LblSamples{StrmOptions, "LblSamples"};
    forms::Label lblTime{StrmOptions, "lblTime", "Time (ms)"};
    forms::Label LblTime{StrmOptions, "LblTime"};

    forms::Label LblStatus{*this, "LblStatus"};

protected:
    void Form_Load() override;
    void Form_Unload(int &cancel) override;

private:
    void LayOut();
    void FillFields();
    void Place();
    void CmdConnect_Click();
    void Connect();
    void Disconnect();
    void CmdPreview_Click();
    void CmdCap_Click();
    void CaptureStream();
    void CmdCapFN_Click();
    void ChooseMode(int mode);

    std::unique_ptr<CapForm> capForm_;
    bool capFormShown_ = false;
    int captureMode_ = 0;
};

} // namespace desk
