/*
 * Counts what keeps a server module loaded, gives its objects reference counting that works alone
 * or inside an outer object, and makes them through class objects. ServeClassObject finds the
 * table entry and wraps it in a class object, whose CreateInstance runs the entry's create routine
 * and queries the result. Constructors and destructors report to the ServerModule, which
 * CanUnloadNow relies on.
 */
#include "platform/com/server.h"

#include <algorithm>
#include <new>

namespace com {

void ServerModule::Lock(bool locking)
{
    if (locking)
        ++locks_;
    else if (locks_ > 0)
        --locks_;
}

HRESULT ServerModule::CanUnloadNow() const { return locks_ > 0 || objects_.load() > 0 ? S_FALSE : S_OK; }

ServerObject::ServerObject(ServerModule &module, IUnknown *outer) : module_(module)
{
    inner_.self = this;
    // No reference is taken on the outer object: it holds this one, and a reference back would
    // keep both alive for good.
    owner_ = outer != nullptr ? outer : &inner_;
    module_.ObjectMade();
}

ServerObject::~ServerObject() { module_.ObjectGone(); }

HRESULT ServerObject::NonDelegatingQueryInterface(const GUID &wanted, void **out)
{
    if (out == nullptr)
        return E_POINTER;
    if (wanted == IUnknown::Iid)
        return Give(&inner_, out);
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT ServerObject::Give(IUnknown *face, void **out)
{
    *out = face;
    face->AddRef();
    return S_OK;
}

ULONG ServerObject::AddReference() { return ULONG(std::max(++references_, 1L)); }

ULONG ServerObject::ReleaseReference()
{
    const long left = --references_;
    if (left == 0) {
        // With the count at 1, an AddRef and Release pair made during teardown goes 1, 2, 1 and
        // does not reach 0 again.
        references_ = 1;
        LastRelease();
        delete this;
        return 0;
    }
    return ULONG(std::max(left, 1L));
}

HRESULT ServerObject::NonDelegating::QueryInterface(const GUID &wanted, void **out)
{
    return self->NonDelegatingQueryInterface(wanted, out);
}
ULONG ServerObject::NonDelegating::AddRef() { return self->AddReference(); }
ULONG ServerObject::NonDelegating::Release() { return self->ReleaseReference(); }

namespace {

class ClassObject final : public Object<IClassFactory> {
public:
    ClassObject(ServerModule &module, const ServerClass &entry) : module_(module), entry_(entry)
    {
        module_.ObjectMade();
    }

    HRESULT CreateInstance(IUnknown *outer, const GUID &wanted, void **out) override
    {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        // An outer object asks for the inner's own unknown, nothing else.
        if (outer != nullptr && !(wanted == IUnknown::Iid))
            return E_NOINTERFACE;
        HRESULT result = S_OK;
        IUnknown *object = entry_.create(module_, outer, &result);
        if (object == nullptr)
            return FAILED(result) ? result : E_OUTOFMEMORY;
        // Objects start at 0, so this reference makes the count 1. A successful query makes it 2
        // and the final Release 1, held by the caller; after a failed create or query, Release
        // brings it to 0 and destroys the object.
        object->AddRef();
        if (FAILED(result)) {
            object->Release();
            return result;
        }
        const HRESULT answer = object->QueryInterface(wanted, out);
        object->Release();
        return answer;
    }

    HRESULT LockServer(BOOL lock) override
    {
        module_.Lock(lock != 0);
        return S_OK;
    }

private:
    ~ClassObject() override { module_.ObjectGone(); }

    ServerModule &module_;
    // Refers to the table entry without copying it, so the table must outlive the class object.
    const ServerClass &entry_;
};

} // namespace

HRESULT ServeClassObject(ServerModule &module, std::span<const ServerClass> table, const GUID &clsid,
                         const GUID &wanted, void **out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    // Checked before the table, so an unsupported interface gives E_NOINTERFACE even for an
    // unknown class.
    if (!(wanted == IUnknown::Iid) && !(wanted == IClassFactory::Iid))
        return E_NOINTERFACE;
    const auto entry = std::find_if(table.begin(), table.end(), [&](const ServerClass &c) { return c.clsid == clsid; });
    if (entry == table.end())
        return CLASS_E_CLASSNOTAVAILABLE;
    auto *object = new (std::nothrow) ClassObject(module, *entry);
    if (object == nullptr)
        return E_OUTOFMEMORY;
    *out = static_cast<IClassFactory *>(object);
    return S_OK;
}

void RunLoadRoutines(std::span<const ServerClass> table, bool loading)
{
    for (const ServerClass &entry : table)
        if (entry.load != nullptr)
            entry.load(loading);
}

} // namespace com
