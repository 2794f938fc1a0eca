#include "camera/wizard/flicker.h"

#include "camera/bridge/requests.h"

namespace wizard {

namespace {

rvcamif::CustomRequest FlickerRequest(ULONG flags, LONG mode)
{
    rvcamif::CustomRequest request{};
    request.set = rvcamif::CustomCameraSet;
    request.id = rvcamif::CustomFlicker;
    request.requestFlags = flags;
    request.payload.value = mode;
    return request;
}

} // namespace

bool GetFlicker(filters::IKsPropertySet *properties, LONG &mode)
{
    if (properties == nullptr)
        return false;
    rvcamif::CustomRequest request = FlickerRequest(rvcamif::RequestGet, 0);
    rvcamif::CustomRequest answer = request;
    ULONG returned = 0;
    if (com::FAILED(
            properties->Get(request.set, request.id, &request, sizeof request, &answer, sizeof answer, &returned)))
        return false;
    mode = answer.payload.value;
    return true;
}

bool SetFlicker(filters::IKsPropertySet *properties, LONG mode)
{
    if (properties == nullptr)
        return false;
    rvcamif::CustomRequest request = FlickerRequest(rvcamif::RequestSet, mode);
    rvcamif::CustomRequest value = request;
    return !com::FAILED(properties->Set(request.set, request.id, &request, sizeof request, &value, sizeof value));
}

} // namespace wizard
