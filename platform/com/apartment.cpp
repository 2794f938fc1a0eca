/*
 * Keeps a per-thread count of initialisations and a process-wide table of class factories.
 * CoCreateInstance checks the calling thread's count, then takes the newest factory registered for
 * the class, and turns to the class object of an in-process server when there is none. The count
 * is thread-local and needs no lock; the table and the id counter share one mutex.
 */
#include "platform/com/apartment.h"

#include "platform/com/class_factory.h"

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

std::mutex &ClassLock()
{
    static std::mutex lock;
    return lock;
}

std::map<GUID, std::vector<Registered>, GuidLess> &Classes()
{
    static std::map<GUID, std::vector<Registered>, GuidLess> table;
    return table;
}

unsigned long nextId = 1;

} // namespace

HRESULT CoInitializeEx(void *, uint32_t mode)
{
    if (apartment.count > 0) {
        // The mode is fixed while the count is above 0; once it returns to 0 the thread may enter
        // with the other kind.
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

int ApartmentCount() { return apartment.count; }

ClassRegistration::ClassRegistration(const GUID &clsid, ClassFactory factory) : clsid_(clsid)
{
    const std::lock_guard lock(ClassLock());
    id_ = nextId++;
    Classes()[clsid].push_back({id_, std::move(factory)});
}

ClassRegistration::~ClassRegistration()
{
    const std::lock_guard lock(ClassLock());
    auto &list = Classes()[clsid_];
    // Matching by id lets registrations of one class end in any order; the emptied list stays, so
    // lookups test for it too.
    std::erase_if(list, [this](const Registered &r) { return r.id == id_; });
}

HRESULT CoCreateInstance(const GUID &clsid, IUnknown *outer, uint32_t, const GUID &iid, void **out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    if (apartment.count == 0)
        return CO_E_NOTINITIALIZED;
    // The factory is copied and run after the lock is released, so it may itself create or
    // register classes without deadlock on the non-recursive mutex.
    ClassFactory factory;
    {
        const std::lock_guard lock(ClassLock());
        const auto it = Classes().find(clsid);
        if (it != Classes().end() && !it->second.empty())
            factory = it->second.back().factory;
    }
    if (factory)
        return outer != nullptr ? CLASS_E_NOAGGREGATION : factory(iid, out);
    // A class of an in-process server: through its class object.
    Ptr<IClassFactory> classObject;
    const HRESULT found = CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, IClassFactory::Iid, classObject.PutVoid());
    if (FAILED(found))
        return found;
    return classObject->CreateInstance(outer, iid, out);
}

} // namespace com
