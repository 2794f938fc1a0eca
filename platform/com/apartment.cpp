#include "com/apartment.h"

#include <map>
#include <mutex>
#include <vector>

namespace com {

namespace {

struct ThreadApartment {
    int count = 0;
    uint32_t mode = 0;
};

thread_local ThreadApartment apartment;

struct Registered {
    unsigned long id;
    ClassFactory factory;
};

std::mutex &classLock()
{
    static std::mutex lock;
    return lock;
}

std::map<GUID, std::vector<Registered>, GuidLess> &classes()
{
    static std::map<GUID, std::vector<Registered>, GuidLess> table;
    return table;
}

unsigned long nextId = 1;

} // namespace

HRESULT CoInitializeEx(void *, uint32_t mode)
{
    if (apartment.count > 0) {
        if (mode != apartment.mode)
            return RPC_E_CHANGED_MODE;
        ++apartment.count;
        return S_FALSE;
    }
    apartment.mode = mode;
    apartment.count = 1;
    return S_OK;
}

HRESULT CoInitialize(void *reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize()
{
    if (apartment.count > 0)
        --apartment.count;
}

int apartmentCount() { return apartment.count; }

ClassRegistration::ClassRegistration(const GUID &clsid, ClassFactory factory) : clsid_(clsid)
{
    const std::lock_guard lock(classLock());
    id_ = nextId++;
    classes()[clsid].push_back({id_, std::move(factory)});
}

ClassRegistration::~ClassRegistration()
{
    const std::lock_guard lock(classLock());
    auto &list = classes()[clsid_];
    std::erase_if(list, [this](const Registered &r) { return r.id == id_; });
}

HRESULT CoCreateInstance(const GUID &clsid, IUnknown *outer, uint32_t, const GUID &iid, void **out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (apartment.count == 0)
        return CO_E_NOTINITIALIZED;
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    ClassFactory factory;
    {
        const std::lock_guard lock(classLock());
        const auto it = classes().find(clsid);
        if (it == classes().end() || it->second.empty())
            return REGDB_E_CLASSNOTREG;
        factory = it->second.back().factory;
    }
    return factory(iid, out);
}

} // namespace com
