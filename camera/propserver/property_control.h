#pragma once

#include "camera/propserver/page_templates.h"
#include "platform/dialogs/dialog_model.h"
#include "platform/filters/interfaces.h"

// One row of a ranged page: a property of the filter's proc-amp or
// camera-control interface with its slider, value box and Auto box. Each
// change reaches the camera at once; the committed value and mode are what
// Apply recorded, and the mode Set Default applies.
namespace propserver {

class PropertyControl {
public:
    PropertyControl(dialogs::DialogModel &dialog, const PropertyRow &row, filters::IRangedProperties &properties);

    bool Valid() const { return valid_; }
    const PropertyRow &Row() const { return row_; }
    LONG Value() const { return value_; }
    LONG Mode() const { return mode_; }
    LONG Offset() const { return offset_; }

    // A slider notification with its scroll code; a click of the Auto box;
    // a command of the value box; Set Default; Apply.
    void Scrolled(int code);
    void AutoClicked();
    void ValueBoxCommand();
    void ApplyDefault();
    void Commit();

private:
    void Initialise();
    // Sends value and mode; when the camera refuses, shows what it holds.
    bool Send(LONG value, LONG mode);
    void ShowValue();
    void ShowAuto();
    bool HasValueControl() const { return row_.slider != 0 || row_.valueBox != 0; }

    dialogs::DialogModel &dialog_;
    const PropertyRow &row_;
    filters::IRangedProperties &properties_;
    LONG committedValue_ = 0;
    LONG committedMode_ = 0;
    LONG minimum_ = 0, maximum_ = 0, step_ = 0, default_ = 0, capabilities_ = 0;
    LONG value_ = 0;
    LONG mode_ = 0;
    LONG offset_ = 0;
    bool valid_ = false;
};

} // namespace propserver
