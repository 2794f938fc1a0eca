// A small in-process server for the tests of class objects and
// aggregation, loaded by its path like any server.

#include "platform/com/testing/test_server.h"

#include "platform/com/server.h"

namespace {

using namespace com;
using testing::ITestInner;

// Shared by the class objects served and by DllCanUnloadNow, so the unload answer covers what was
// made through this server.
ServerModule module;

class Inner : public Aggregatable<ITestInner> {
public:
    using Aggregatable::Aggregatable;
    int Answer() override { return 42; }

protected:
    HRESULT NonDelegatingQueryInterface(const GUID &wanted, void **out) override
    {
        if (out != nullptr && wanted == ITestInner::Iid)
            return Give(static_cast<ITestInner *>(this), out);
        return ServerObject::NonDelegatingQueryInterface(wanted, out);
    }
};

IUnknown *CreateInner(ServerModule &m, IUnknown *outer, HRESULT *result)
{
    // The object is made and returned even without an outer; the code in result is what marks the
    // creation as refused.
    auto *object = new Inner(m, outer);
    if (outer == nullptr)
        *result = VFW_E_NEED_OWNER;
    return object->nonDelegating();
}

// Leaves result untouched, so the caller has to supply the failure code.
IUnknown *CreateFailing(ServerModule &, IUnknown *, HRESULT *) { return nullptr; }

const ServerClass table[] = {
    {u"Test Inner", testing::CLSID_TestInner, CreateInner},
    {u"Test Failing", testing::CLSID_TestFailing, CreateFailing},
};

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const GUID *clsid, const GUID *iid,
                                                                            void **out)
{
    // Both identifiers are dereferenced below, so null has to be caught here; out is passed on as
    // it came.
    if (clsid == nullptr || iid == nullptr)
        return E_POINTER;
    return ServeClassObject(module, table, *clsid, *iid, out);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return module.CanUnloadNow(); }
