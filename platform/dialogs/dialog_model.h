#pragma once

#include "platform/dialogs/dialog_template.h"
#include "platform/dialogs/messages.h"
#include "platform/dialogs/window_styles.h"

#include <QFont>
#include <QString>
#include <functional>
#include <map>
#include <optional>

namespace dialogs {

class PropertySheet;

// A dialog or property page as its code sees it: the state of each control
// by id, made from the template, and a handler for the messages the dialog
// receives. Models run without widgets, so tests drive them headless; a
// view (dialog_view.h) shows one and turns what the user does into the
// same calls and messages.
//
// Calls on an id the template lacks do nothing and read as empty, disabled
// and unchecked, as calls on a missing dialog item do. Its window's style
// words start from the template's.
class DialogModel : public StyledWindow {
public:
    explicit DialogModel(const DialogTemplate &dialogTemplate);
    virtual ~DialogModel();
    DialogModel(const DialogModel &) = delete;
    DialogModel &operator=(const DialogModel &) = delete;

    const DialogTemplate &Template() const { return template_; }
    bool Has(int id) const { return controls_.count(id) != 0; }

    QString Text(int id) const;
    void SetText(int id, const QString &text);
    bool Enabled(int id) const;
    void SetEnabled(int id, bool enabled);
    bool Checked(int id) const;
    void SetChecked(int id, bool checked);

    // The font a control was sent (WM_SETFONT); none keeps the dialog's.
    // Without redraw the control shows it at its next refresh.
    std::optional<QFont> Font(int id) const;
    void SetFont(int id, const QFont &font, bool redraw = true);

    // Trackbars: any 32-bit range; the position stays inside it.
    int RangeMin(int id) const;
    int RangeMax(int id) const;
    void SetRange(int id, int minimum, int maximum);
    int Position(int id) const;
    void SetPosition(int id, int position);
    // How far an arrow key (line) and a click beside the thumb or Page Up
    // and Down (page) move it: 1, and a fifth of the range, until set; a
    // size below 1 is 1.
    int LineSize(int id) const;
    void SetLineSize(int id, int size);
    int PageSize(int id) const;
    void SetPageSize(int id, int size);

    // Window timers: id -> period in milliseconds. The view runs them; tests
    // send the Timer message themselves.
    void SetTimer(int id, int milliseconds);
    void KillTimer(int id);
    const std::map<int, int> &Timers() const { return timers_; }

    // A property sheet shown inside this dialog, over the frame control of
    // that id (the sheet's tabs cover the frame).
    void EmbedSheet(PropertySheet &sheet, int frameId);
    PropertySheet *EmbeddedSheet() const { return sheet_; }
    int SheetFrameId() const { return sheetFrame_; }

    // True once the dialog initialisation was delivered.
    bool Initialised() const { return initialised_; }

    // Delivers a message to the handler; returns what it answered.
    bool Send(const Message &message);

    // Called with the control's id after each change of its state, and with
    // 0 after a change of the timers or the styles; the view listens here.
    std::function<void(int id)> Changed;

protected:
    virtual bool OnMessage(const Message & /*message*/) { return false; }
    void StylesChanged() override { NotifyChanged(0); }

private:
    struct ControlState {
        ControlKind kind;
        QString text;
        bool enabled;
        bool checked = false;
        std::optional<QFont> font = std::nullopt;
        int minimum = 0;
        int maximum = 100;
        int position = 0;
        int lineSize = 1;
        std::optional<int> pageSize = std::nullopt;
    };
    ControlState *find(int id);
    const ControlState *find(int id) const;
    void NotifyChanged(int id);

    const DialogTemplate &template_;
    std::map<int, ControlState> controls_;
    std::map<int, int> timers_;
    PropertySheet *sheet_ = nullptr;
    int sheetFrame_ = 0;
    bool initialised_ = false;
};

// What a user's action does to a control before its dialog hears of it.
// Each returns false, doing nothing, when a user could not do it (no such
// control, or a disabled one).

// A click on a button: a check box turns its check over, a radio button
// checks itself and clears the dialog's other radio buttons; then the
// dialog gets the click command.
bool Click(DialogModel &dialog, int id);
// A trackbar moved to a position (kept inside its range), then the scroll
// notification with that code: VScroll from an upright trackbar, HScroll
// from a lying one.
bool Scroll(DialogModel &dialog, int id, int position, int code = SB_THUMBTRACK);

} // namespace dialogs
