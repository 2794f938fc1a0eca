// Device requests on a filter's kernel object: at once or left pending,
// and what SyncDeviceIoControl makes of each ending.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/com/apartment.h"
#include "platform/filters/ks_object.h"
#include "platform/filters/testing/simulated_camera.h"
#include "platform/filters/testing/test_camera.h"
#include "platform/win32/last_error.h"

namespace {

using namespace filters;
using com::Ptr;

// A device that ends each request as its case says, pending ones on a
// thread of its own.
class ScriptedObject : public KernelObject {
public:
    enum class Ending { AtOnce, FailsAtOnce, PendsThenSucceeds, PendsThenFails };
    // The error is used by the two failing endings only; the others ignore it.
    ScriptedObject(Ending ending, ULONG error) : ending_(ending), error_(error) {}
    // A pending case may have left a worker running on this object, and destroying a std::thread
    // that is still joinable ends the program.
    ~ScriptedObject() override
    {
        if (worker_.joinable())
            worker_.join();
    }

    bool DeviceIoControl(ULONG, const void *, ULONG, void *output, ULONG outputBytes, ULONG *returned,
                         OVERLAPPED *overlapped) override
    {
        switch (ending_) {
        // Claims the whole output as returned but leaves the buffer untouched.
        case Ending::AtOnce: *returned = outputBytes; return true;
        case Ending::FailsAtOnce: win32::SetLastError(error_); return false;
        default: break;
        }
        // Set before the worker starts; set afterwards, it could overwrite the worker's final
        // error and make an ended request look pending.
        overlapped->error = win32::ERROR_IO_PENDING;
        // The worker keeps the caller's own pointers, so the record and the buffer must last until
        // the event is set. SyncDeviceIoControl sees to that by waiting.
        worker_ = std::thread([this, overlapped, output, outputBytes] {
            std::memset(output, 0x5A, outputBytes);
            overlapped->bytes = outputBytes;
            overlapped->error = ending_ == Ending::PendsThenSucceeds ? 0 : error_;
            // Signalled last, after output, bytes and error are written, because the waiter reads
            // them as soon as it wakes.
            overlapped->event->Set();
        });
        win32::SetLastError(win32::ERROR_IO_PENDING);
        return false;
    }

private:
    Ending ending_;
    ULONG error_;
    std::thread worker_;
};

TEST(SyncDeviceIoControl, ReportsEachEndingAsAResultCode)
{
    using Ending = ScriptedObject::Ending;
    struct Case {
        const char *what;
        Ending ending;
        ULONG error;
        HRESULT expected;
    };
    // A result code made from an error number is 0x80070000 plus the number: 87 is 0x57 and gives
    // 0x80070057, 1617 is 0x651 and gives 0x80070651. Error 0 has no such failure code and must
    // come out as E_FAIL.
    const Case cases[] = {
        {"done at once", Ending::AtOnce, 0, com::S_OK},
        {"refused at once", Ending::FailsAtOnce, 87, com::Code(0x80070057)},
        {"refused with no reason left", Ending::FailsAtOnce, 0, com::E_FAIL},
        {"pending, then done", Ending::PendsThenSucceeds, 0, com::S_OK},
        {"pending, then failed", Ending::PendsThenFails, 1617, com::Code(0x80070651)},
    };
    for (const Case &c : cases) {
        ScriptedObject object(c.ending, c.error);
        uint8_t buffer[8] = {};
        ULONG returned = 0;
        // Clears what the case before left behind, so the result tells of this request alone.
        win32::SetLastError(0);
        EXPECT_EQ(
            SyncDeviceIoControl(&object, IOCTL_KS_PROPERTY, buffer, sizeof buffer, buffer, sizeof buffer, &returned),
            c.expected)
            << c.what;
        // On the pending path the device never writes returned itself, so the 8 seen here was
        // copied from the overlapped record. The last byte, buffer[7], shows that the worker had
        // filled the whole buffer before the call returned.
        if (c.ending == Ending::PendsThenSucceeds) {
            EXPECT_EQ(returned, sizeof buffer) << "the bytes of the ended request";
            EXPECT_EQ(buffer[7], 0x5A);
        }
    }
}

TEST(SyncDeviceIoControl, FailsWithoutAnEventOrAnObject)
{
    ScriptedObject object(ScriptedObject::Ending::AtOnce, 0);
    ULONG returned = 0;
    {
        // The device would succeed at once, so the error can only come from the event that could
        // not be made. The scope ends before the next check, which is about the missing object
        // alone.
        const IoEventFailure failure;
        EXPECT_EQ(SyncDeviceIoControl(&object, IOCTL_KS_PROPERTY, nullptr, 0, nullptr, 0, &returned),
                  com::HRESULT_FROM_WIN32(win32::ERROR_NOT_ENOUGH_MEMORY));
    }
    EXPECT_EQ(SyncDeviceIoControl(nullptr, IOCTL_KS_PROPERTY, nullptr, 0, nullptr, 0, &returned), com::E_POINTER);
}

TEST(FilterKernelObject, TakesPropertyRequestsAsDeviceRequests)
{
    ASSERT_EQ(com::CoInitialize(nullptr), com::S_OK);
    filters::testing::ResetTestCamera();
    {
        // Declared first in this block, so destroyed last, after the COM pointers below. The block
        // itself ends before CoUninitialize, so nothing made in it outlives COM.
        filters::testing::SimulatedCameras cameras;
        filters::testing::SimulatedCamera &camera = cameras.Add(u"Desk camera", filters::testing::TestCameraAnswer());
        Ptr<ICreateDevEnum> devices;
        ASSERT_EQ(com::CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, 0, ICreateDevEnum::Iid, devices.PutVoid()),
                  com::S_OK);
        Ptr<IEnumMoniker> list;
        ASSERT_EQ(devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, list.Put(), 0), com::S_OK);
        Ptr<IMoniker> moniker;
        ASSERT_EQ(list->Next(1, moniker.Put(), nullptr), com::S_OK);
        Ptr<IBaseFilter> filter;
        ASSERT_EQ(moniker->BindToObject(nullptr, nullptr, IBaseFilter::Iid, filter.PutVoid()), com::S_OK);
        Ptr<IKsObject> object = filter.Query<IKsObject>();
        ASSERT_TRUE(object);
        // A plain pointer that is valid only while the filter lives; the filter pointer above
        // holds it through all three requests.
        KernelObject *handle = object->KsGetObjectHandle();

        // One buffer both ways: the identifier, the flags, the value at 28.
        std::vector<uint8_t> request(filters::testing::TestCustomBytes, 0);
        // The identifier takes bytes 0 to 23: 16 for the set, 4 for the item and 4 for the request
        // type. Bytes 24 to 27 keep the zero they were made with, and the value goes into 28 to
        // 31.
        const KSPROPERTY set{filters::testing::TestCustomSet, 5, KSPROPERTY_TYPE_SET};
        std::memcpy(request.data(), &set, sizeof set);
        const LONG mode = 2;
        std::memcpy(request.data() + 28, &mode, sizeof mode);
        ULONG returned = 0;
        EXPECT_EQ(SyncDeviceIoControl(handle, IOCTL_KS_PROPERTY, request.data(), ULONG(request.size()), request.data(),
                                      ULONG(request.size()), &returned),
                  com::S_OK);
        // Read from the camera's own state, not from the request buffer, which held 2 before the
        // call as well.
        EXPECT_EQ(filters::testing::testCameraState().custom, 2);

        // ErrorOfStatus pairs this status with ERROR_NOT_FOUND, 1168 or 0x490, which as a result
        // code is 0x80070490, the value of E_PROP_ID_UNSUPPORTED.
        camera.failing = STATUS_NOT_FOUND;
        EXPECT_EQ(SyncDeviceIoControl(handle, IOCTL_KS_PROPERTY, request.data(), ULONG(request.size()), request.data(),
                                      ULONG(request.size()), &returned),
                  com::E_PROP_ID_UNSUPPORTED)
            << "the driver's error passes through";
        // The camera is still set to fail with STATUS_NOT_FOUND, so the different code here shows
        // that the request was refused for its control code before the camera's failure could
        // count.
        EXPECT_EQ(SyncDeviceIoControl(handle, 0x220000, request.data(), ULONG(request.size()), request.data(),
                                      ULONG(request.size()), &returned),
                  com::HRESULT_FROM_WIN32(1))
            << "a filter takes only property requests";
    }
    com::CoUninitialize();
}

} // namespace
