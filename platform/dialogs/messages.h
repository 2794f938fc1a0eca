#pragma once

// The messages a page model handles, with the codes of the platform the
// pages were first written for, so that a page's handler reads as the
// page's own message table.
namespace dialogs {

enum class MessageKind {
    InitDialog,
    HScroll,         // from a trackbar: id names it, code is a scroll code
    VScroll,         // the same from an upright trackbar
    Command,         // id and a notification code (ButtonClicked for buttons)
    Timer,           // id is the timer's
    SheetSetActive,  // a sheet's page comes to the front
    SheetKillActive, // and leaves it for another tab
    SheetApply,
    SheetCancel,
};

// Scroll codes of a trackbar notification.
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_ENDSCROLL = 8;

// The notification code of a button click.
inline constexpr int BN_CLICKED = 0;

struct Message {
    MessageKind kind;
    int id = 0;
    int code = 0;

    bool operator==(const Message &) const = default;
};

} // namespace dialogs
