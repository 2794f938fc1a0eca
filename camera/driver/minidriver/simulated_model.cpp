// The simulated camera as a device model the emulated machine plugs at its
// boot, from the hardware its folder describes.

#include "camera/contracts/simulated_model.h"
#include "camera/driver/minidriver/rvcamvd.h"

extern "C" __attribute__((visibility("default"))) usb::Device *CreateSimulatedDevice()
{
    return rvcamvd::MakeSimulatedCamera().release();
}
