#include "host.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <QString>

#include "com/apartment.h"
#include "core/codepage.h"
#include "filters/interfaces.h"
#include "win32/global_memory.h"

namespace rvcamif {

namespace {

std::mutex listLock;
DeviceList replacement;

// Until the device installation services serve the image class, the
// present image devices are the video input category's filters, whose
// names are their devices' descriptions.
long categoryList(char *buffer, size_t size)
{
    using com::Ptr;
    Ptr<filters::ICreateDevEnum> devices;
    if (com::FAILED(com::CoCreateInstance(filters::CLSID_SystemDeviceEnum, nullptr, com::CLSCTX_INPROC_SERVER,
                                          filters::ICreateDevEnum::iid, devices.putVoid())))
        return -1;
    Ptr<filters::IEnumMoniker> monikers;
    const com::HRESULT hr = devices->CreateClassEnumerator(filters::CLSID_VideoInputDeviceCategory, monikers.put(), 0);
    if (com::FAILED(hr))
        return -1;
    std::string list;
    Ptr<filters::IMoniker> moniker;
    while (monikers && monikers->Next(1, moniker.put(), nullptr) == com::S_OK) {
        Ptr<filters::IPropertyBag> bag;
        if (com::FAILED(moniker->BindToStorage(nullptr, nullptr, filters::IPropertyBag::iid, bag.putVoid())))
            continue;
        com::VARIANT name;
        com::VariantInit(&name);
        if (com::SUCCEEDED(bag->Read(u"FriendlyName", &name, nullptr)) && name.vt == com::VT_BSTR) {
            const QByteArray ansi = core::ToAnsi(QString::fromUtf16(name.bstrVal, com::SysStringLen(name.bstrVal)));
            list.append(ansi.constData(), strnlen(ansi.constData(), ansi.size()));
            list.push_back('\0');
        }
        com::VariantClear(&name);
    }
    list.push_back('\0');
    if (buffer != nullptr)
        std::memcpy(buffer, list.data(), std::min(size, list.size()));
    return static_cast<long>(list.size());
}

} // namespace

void *allocateRecord(size_t bytes)
{
    HGLOBAL block = win32::GlobalAlloc(win32::GHND, bytes);
    if (block == nullptr)
        return nullptr;
    void *record = win32::GlobalLock(block);
    if (record == nullptr)
        win32::GlobalFree(block);
    return record;
}

void freeRecord(void *record)
{
    HGLOBAL block = win32::GlobalHandle(record);
    win32::GlobalUnlock(block);
    win32::GlobalFree(block);
}

long listImageDevices(char *buffer, size_t size)
{
    DeviceList list;
    {
        const std::lock_guard lock(listLock);
        list = replacement;
    }
    return list ? list(buffer, size) : categoryList(buffer, size);
}

void setDeviceList(DeviceList list)
{
    const std::lock_guard lock(listLock);
    replacement = std::move(list);
}

bool hardwareKeyPresent(const char *) { return false; }

} // namespace rvcamif
