#pragma once

// Error numbers of the capture control, raised as core::RuntimeError. They are
// automation errors of the control's own interface range (0x800402xx), so a
// desk handler can tell a camera fault from a file or database one.
namespace capture::errors {

inline constexpr long NoDevice = -2147220991;       // 0x80040201: no device at that index
inline constexpr long ConnectFailed = -2147220990;  // 0x80040202: the device would not start
inline constexpr long NotConnected = -2147220989;   // 0x80040203: a call that needs a connected device
inline constexpr long GrabFailed = -2147220988;     // 0x80040204: no frame could be had
inline constexpr long FileNotWritten = -2147220987; // 0x80040205: the frame file could not be written

} // namespace capture::errors
