#pragma once

// What an in-process server is made of: the module's counts, objects that
// may live inside an outer object, and the class table its class objects
// serve.
//
// Every object of a server has a non-delegating unknown of its own and an
// owner: the outer unknown when it is aggregated, else that non-delegating
// unknown. The interfaces it exposes pass QueryInterface, AddRef and
// Release to the owner, so an outer object and its inner objects answer as
// one. Counts start at 0; AddRef and Release report at least 1 while the
// object lives, and the last Release sets the count to 1 before the object
// goes, so that calls made while it tears down cannot free it twice.

#include <atomic>
#include <span>

#include "platform/com/class_factory.h"

#pragma GCC visibility push(default)

namespace com {

// The server's live objects (class objects included) and LockServer's
// count; the module may be unloaded when both are 0.
class ServerModule {
public:
    void ObjectMade() { ++objects_; }
    void ObjectGone() { --objects_; }
    long Objects() const { return objects_.load(); }
    // Never below 0: an unmatched unlock is ignored.
    void Lock(bool locking);
    long Locks() const { return locks_; }
    // S_FALSE while an object or a lock is left, else S_OK.
    HRESULT CanUnloadNow() const;

private:
    std::atomic<long> objects_{0};
    long locks_ = 0;
};

class ServerObject {
public:
    ServerObject(ServerModule &module, IUnknown *outer);
    virtual ~ServerObject();
    ServerObject(const ServerObject &) = delete;
    ServerObject &operator=(const ServerObject &) = delete;

    IUnknown *nonDelegating() { return &inner_; }
    IUnknown *Owner() const { return owner_; }
    bool Aggregated() const { return owner_ != &inner_; }

protected:
    // IUnknown gives the non-delegating unknown; a class adds its faces.
    virtual HRESULT NonDelegatingQueryInterface(const GUID &wanted, void **out);
    // Runs at the last release, before the object is destroyed.
    virtual void LastRelease() {}
    // Hands out one of the object's interfaces with a reference.
    static HRESULT Give(IUnknown *face, void **out);

private:
    struct NonDelegating final : IUnknown {
        ServerObject *self;
        HRESULT QueryInterface(const GUID &wanted, void **out) override;
        ULONG AddRef() override;
        ULONG Release() override;
    };
    ULONG AddReference();
    ULONG ReleaseReference();

    ServerModule &module_;
    NonDelegating inner_;
    IUnknown *owner_;
    std::atomic<long> references_{0};
};

// A server object exposing the interfaces Faces, each passing its IUnknown
// calls to the owner.
template <class... Faces>
class Aggregatable : public ServerObject, public Faces... {
public:
    using ServerObject::ServerObject;
    HRESULT QueryInterface(const GUID &wanted, void **out) override { return Owner()->QueryInterface(wanted, out); }
    ULONG AddRef() override { return Owner()->AddRef(); }
    ULONG Release() override { return Owner()->Release(); }
};

// Makes an object of a class: its non-delegating unknown, or null after
// setting *result (E_OUTOFMEMORY when it sets nothing). An object returned
// with a failure in *result is destroyed by the caller.
using CreateRoutine = IUnknown *(*)(ServerModule &module, IUnknown *outer, HRESULT *result);
using LoadRoutine = void (*)(bool loading);

struct ServerClass {
    const char16_t *name;
    GUID clsid;
    CreateRoutine create;
    LoadRoutine load = nullptr;
    const void *setup = nullptr;
};

// DllGetClassObject of a server with this table: IUnknown or IClassFactory
// only (E_NOINTERFACE), a class object for a class of the table,
// CLASS_E_CLASSNOTAVAILABLE for any other.
HRESULT ServeClassObject(ServerModule &module, std::span<const ServerClass> table, const GUID &clsid,
                         const GUID &wanted, void **out);
// Each entry's load routine, at the module's load (true) and unload (false).
void RunLoadRoutines(std::span<const ServerClass> table, bool loading);

} // namespace com

#pragma GCC visibility pop
