#pragma once

// Apartments and class creation. A thread enters the component library with
// CoInitializeEx (or CoInitialize, the single-threaded kind) and leaves with
// one CoUninitialize per successful call; the count is per thread, so that
// nested users on one thread stay balanced. CoCreateInstance makes an object
// of a registered class for a thread that is inside.
//
// Classes are registered by the library that implements them; a later
// registration of the same class stands in front of the earlier one until
// it ends, which is how tests put a simulated class in place.

#include <functional>

#include "platform/com/unknown.h"

#pragma GCC visibility push(default)

namespace com {

constexpr uint32_t COINIT_MULTITHREADED = 0x0;
constexpr uint32_t COINIT_APARTMENTTHREADED = 0x2;
constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1;

// S_OK the first time on a thread, S_FALSE again (same kind; counted),
// RPC_E_CHANGED_MODE for the other kind (not counted).
HRESULT CoInitializeEx(void *reserved, uint32_t mode);
HRESULT CoInitialize(void *reserved);
void CoUninitialize();
// The calling thread's count of successful initialisations not yet undone.
int ApartmentCount();

using ClassFactory = std::function<HRESULT(const GUID &iid, void **out)>;

// Ends the registration when destroyed.
class ClassRegistration {
public:
    ClassRegistration(const GUID &clsid, ClassFactory factory);
    ~ClassRegistration();
    ClassRegistration(const ClassRegistration &) = delete;
    ClassRegistration &operator=(const ClassRegistration &) = delete;

private:
    GUID clsid_;
    unsigned long id_;
};

// CO_E_NOTINITIALIZED outside an apartment, REGDB_E_CLASSNOTREG for an
// unknown class, CLASS_E_NOAGGREGATION with an outer object for a class
// registered here; a class of an in-process server (class_factory.h) is
// made by its class object, inside the outer object when one is given.
HRESULT CoCreateInstance(const GUID &clsid, IUnknown *outer, uint32_t context, const GUID &iid, void **out);

} // namespace com

#pragma GCC visibility pop
