#pragma once

#include <cstdint>

// The style words of a dialog's or sheet's window, read and written by
// index as the platform's window longs are. Dialog code sets them; the
// views read from them how Tab moves between a dialog and the child windows
// inside it.
namespace dialogs {

inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWL_STYLE = -16;

inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_TABSTOP = 0x00010000;
inline constexpr uint32_t WS_EX_CONTROLPARENT = 0x00010000;

class StyledWindow {
public:
    virtual ~StyledWindow() = default;

    // 0 for another index.
    int32_t GetWindowLong(int index) const;
    // Returns the previous value; another index changes nothing and gives 0.
    int32_t SetWindowLong(int index, int32_t value);

    // Whether a dialog's Tab reaches the controls inside this window: those
    // of a top-level window always, those of a child window only while it
    // has WS_EX_CONTROLPARENT (else the child is one stop, or none).
    bool TabReachesInside() const;

protected:
    explicit StyledWindow(uint32_t style = 0, uint32_t exStyle = 0) : style_(style), exStyle_(exStyle) {}
    virtual void StylesChanged() {}

private:
    uint32_t style_;
    uint32_t exStyle_;
};

} // namespace dialogs
