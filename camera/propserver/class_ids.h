#pragma once

// What hosts of the camera's property server know of it: its four class
// identifiers and the flicker interface its plug-in adds to the camera's
// capture filter.

#include "camera/contracts/camera_driver.h"
#include "platform/com/unknown.h"

namespace propserver {

// Also the flicker interface's identifier: the driver's custom property set.
inline constexpr GUID CLSID_CustomCameraProp = rvcamvd::CustomCameraSet;
inline constexpr GUID CLSID_AntiFlickerPage = {
    0x80CC2FB8, 0x59C1, 0x4370, {0x84, 0x8B, 0x92, 0x0E, 0x9D, 0x06, 0x6A, 0x69}};
inline constexpr GUID CLSID_ProcAmpPage = {
    0x867B9E08, 0xAF72, 0x42ED, {0xBE, 0xD2, 0x75, 0x52, 0xD3, 0xCB, 0xB5, 0x4A}};
inline constexpr GUID CLSID_CameraControlPage = {
    0x2CD414AF, 0x93C0, 0x4B02, {0x92, 0xE5, 0xB8, 0xC9, 0x7A, 0xD4, 0x13, 0x10}};

// Flicker modes: 0 50 Hz, 1 60 Hz, 2 outdoor.
struct IKNCustomCameraProp : com::IUnknown {
    static constexpr GUID Iid = CLSID_CustomCameraProp;
    // E_INVALIDARG for a null pointer, without a request.
    virtual com::HRESULT GetFlicker(int32_t *mode) = 0;
    virtual com::HRESULT SetFlicker(int32_t mode) = 0;

protected:
    ~IKNCustomCameraProp() = default;
};

} // namespace propserver
