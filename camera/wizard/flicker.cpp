/*
 * Reads and sets the camera's flicker mode by passing one fixed-layout request through a property
 * set interface; both calls build it with the same helper, and a null interface or a failed call
 * comes back as false.
 */
#include "camera/wizard/flicker.h"

#include "camera/contracts/camera_driver.h"

namespace wizard {

namespace {

rvcamvd::CustomCameraProperty FlickerRequest(ULONG flags, LONG mode)
{
    rvcamvd::CustomCameraProperty request{};
    request.Property = {rvcamvd::CustomCameraSet, rvcamvd::CustomFlicker, flags};
    request.Value = mode;
    return request;
}

} // namespace

bool GetFlicker(filters::IKsPropertySet *properties, LONG &mode)
{
    if (properties == nullptr)
        return false;
    rvcamvd::CustomCameraProperty request = FlickerRequest(KSPROPERTY_TYPE_GET, 0);
    // The answer starts as a copy of the request, so it goes out with the header filled in and a
    // value of 0.
    rvcamvd::CustomCameraProperty answer = request;
    ULONG returned = 0;
    if (com::FAILED(properties->Get(request.Property.Set, request.Property.Id, &request, sizeof request, &answer,
                                    sizeof answer, &returned)))
        return false;
    // Written only after success: a failed read leaves the caller's mode as it was.
    mode = answer.Value;
    return true;
}

bool SetFlicker(filters::IKsPropertySet *properties, LONG mode)
{
    if (properties == nullptr)
        return false;
    rvcamvd::CustomCameraProperty request = FlickerRequest(KSPROPERTY_TYPE_SET, mode);
    rvcamvd::CustomCameraProperty value = request;
    return !com::FAILED(
        properties->Set(request.Property.Set, request.Property.Id, &request, sizeof request, &value, sizeof value));
}

} // namespace wizard
