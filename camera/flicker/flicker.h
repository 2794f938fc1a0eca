#pragma once

// RvcamFlicker's work: the camera's default anti-flicker mode from the
// user's language (0 for the languages of 50 Hz regions, 1 otherwise),
// written as Flicker60 under the flicker default key, and under the camera's
// settings key when that has none yet (the driver reads it there), with each
// step logged to KNFLICK.LOG in the Windows folder.

#include "camera/contracts/camera_driver.h"
#include "platform/win32/language.h"
#include "platform/win32/registry.h"

namespace rvflicker {

constexpr const char *FlickerDefaultKey = "Software\\Orvanta Tech\\Cameras\\RV2040B";
using rvcamvd::CameraSettingsKey;
constexpr const char *FlickerValue = rvcamvd::FlickerName;

// The registry calls the tool makes, so that tests can refuse them.
struct RegistryCalls {
    LONG (*open)(HKEY, LPCSTR, DWORD, REGSAM, PHKEY) = win32::RegOpenKeyExA;
    LONG (*create)(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM, LPVOID, PHKEY, LPDWORD) = win32::RegCreateKeyExA;
    LONG (*query)(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD) = win32::RegQueryValueExA;
    LONG (*set)(HKEY, LPCSTR, DWORD, DWORD, const BYTE *, DWORD) = win32::RegSetValueExA;
    LONG (*close)(HKEY) = win32::RegCloseKey;
};

// The position in the 50 Hz table, or -1; the same for the 60 Hz table.
int FiftyHertzIndex(LANGID language);
int SixtyHertzIndex(LANGID language);

// The program's exit code: 0, or 1 when the value could not be written.
int RunFlickerSetup(const RegistryCalls &calls = {});

} // namespace rvflicker
