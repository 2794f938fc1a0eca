// In-process servers: class objects, aggregation, the unload rule, and the
// task allocator.

#include <gtest/gtest.h>

#include "platform/com/apartment.h"
#include "platform/com/server.h"
#include "platform/com/task_memory.h"
#include "platform/com/testing/test_server.h"

namespace {

using namespace com;
using com::testing::CLSID_TestFailing;
using com::testing::CLSID_TestInner;
using com::testing::ITestInner;

constexpr HRESULT DeniedByRoutine = Code(0x80070005);

struct IOuterFace : IUnknown {
    static constexpr GUID Iid = {0x0c3f6a10, 0x27d4, 0x4b8e, {0x8f, 0x51, 0x6e, 0x12, 0x9a, 0x40, 0x77, 0x01}};

protected:
    ~IOuterFace() = default;
};

// An outer object that passes the interfaces it lacks to its inner object.
class Outer : public Object<IOuterFace> {
public:
    HRESULT QueryInterface(const GUID &wanted, void **out) override
    {
        // Object answers IUnknown and IOuterFace itself, so the inner object is asked only for the
        // rest and the pair shows one IUnknown to callers. A null out comes back as E_POINTER and
        // goes no further.
        const HRESULT own = Object::QueryInterface(wanted, out);
        if (own != E_NOINTERFACE || !inner)
            return own;
        // inner must be the non-delegating IUnknown that CreateInner returns: an interface that
        // passes its queries on to the outer object would bring the call straight back here
        // without end.
        return inner->QueryInterface(wanted, out);
    }
    Ptr<IUnknown> inner;
};

class Servers : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
    void TearDown() override
    {
        // The count is read after the unused servers are dropped and before COM closes, so a test
        // that leaves a reference or a lock in a server fails here.
        CoFreeUnusedLibraries();
        EXPECT_EQ(LoadedServers(), 0u);
        CoUninitialize();
    }
    ServerRegistration inner_{CLSID_TestInner, COM_TEST_SERVER};
    ServerRegistration failing_{CLSID_TestFailing, COM_TEST_SERVER};
};

TEST_F(Servers, AnInnerObjectAnswersForItsOuterObjectAndGoesWithIt)
{
    const size_t live = LiveObjects();
    Ptr<Outer> outer(new Outer);
    ASSERT_EQ(
        CoCreateInstance(CLSID_TestInner, outer.get(), CLSCTX_INPROC_SERVER, IUnknown::Iid, outer->inner.PutVoid()),
        S_OK);
    EXPECT_EQ(LoadedServers(), 1u);

    Ptr<ITestInner> face = outer.Query<ITestInner>();
    ASSERT_TRUE(face);
    EXPECT_EQ(face->Answer(), 42);
    // The inner's interfaces are the outer's: they lead back to it.
    Ptr<IOuterFace> back = face.Query<IOuterFace>();
    EXPECT_EQ(back.get(), static_cast<IOuterFace *>(outer.get()));

    // While the inner object lives the server stays.
    back.Reset();
    // With face gone, only outer->inner still refers to the inner object, and that alone has to
    // keep the server through the next sweep.
    face.Reset();
    CoFreeUnusedLibraries();
    EXPECT_EQ(LoadedServers(), 1u);
    // Deleting the outer object destroys its inner pointer, which releases the inner object. It
    // happens only if back and face have given up their references to the outer.
    outer.Reset();
    EXPECT_EQ(LiveObjects(), live);
}

TEST_F(Servers, ClassObjectsAnswerByTheirRules)
{
    Ptr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(CLSID_TestInner, CLSCTX_INPROC_SERVER, IClassFactory::Iid, factory.PutVoid()), S_OK);
    Ptr<Outer> outer(new Outer);
    // Starts non-null, so the null check after the table can pass only if a failing call cleared
    // it.
    void *out = &out;

    struct Case {
        const char *what;
        HRESULT expected;
        HRESULT actual;
    };
    // The calls run in this order while the array is filled, before the loop compares anything; a
    // mismatch in one case does not stop the others.
    const Case cases[] = {
        {"alone, without the owner it needs", VFW_E_NEED_OWNER, factory->CreateInstance(nullptr, IUnknown::Iid, &out)},
        {"an outer object asking for another interface", E_NOINTERFACE,
         factory->CreateInstance(outer.get(), ITestInner::Iid, &out)},
        {"no output", E_POINTER, factory->CreateInstance(outer.get(), IUnknown::Iid, nullptr)},
        {"the class object as another interface", E_NOINTERFACE, factory->QueryInterface(ITestInner::Iid, &out)},
        {"a create routine that sets no code", E_OUTOFMEMORY,
         CoCreateInstance(CLSID_TestFailing, outer.get(), 0, IUnknown::Iid, &out)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
    EXPECT_EQ(out, nullptr);

    // A lock keeps the server loaded; an unmatched unlock leaves the count at 0.
    EXPECT_EQ(factory->LockServer(1), S_OK);
    // Both references go first, so that the lock alone keeps the server loaded.
    factory.Reset();
    outer.Reset();
    CoFreeUnusedLibraries();
    EXPECT_EQ(LoadedServers(), 1u);
    ASSERT_EQ(CoGetClassObject(CLSID_TestInner, 0, IClassFactory::Iid, factory.PutVoid()), S_OK);
    EXPECT_EQ(factory->LockServer(0), S_OK);
    EXPECT_EQ(factory->LockServer(0), S_OK);
    factory.Reset();
}

// Sets a failure code of its own, unlike CreateFailing in the test server, whose silence is
// reported as E_OUTOFMEMORY.
IUnknown *CreateNothing(ServerModule &, IUnknown *, HRESULT *result)
{
    *result = DeniedByRoutine;
    return nullptr;
}

TEST(ServerClassTable, GivesClassObjectsOnlyForItsClassesAndInterfaces)
{
    ServerModule module;
    const ServerClass table[] = {{u"Nothing", CLSID_TestFailing, CreateNothing}};
    void *out = &out;
    EXPECT_EQ(ServeClassObject(module, table, CLSID_TestInner, IClassFactory::Iid, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(ServeClassObject(module, table, CLSID_TestFailing, ITestInner::Iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    Ptr<IClassFactory> factory;
    ASSERT_EQ(ServeClassObject(module, table, CLSID_TestFailing, IUnknown::Iid, factory.PutVoid()), S_OK);
    // The class object itself counts in the module. A count of exactly 1 also shows that the two
    // refused requests left nothing behind.
    EXPECT_EQ(module.Objects(), 1);
    // The routine's own failure code comes through.
    EXPECT_EQ(factory->CreateInstance(nullptr, IUnknown::Iid, &out), DeniedByRoutine);
    factory.Reset();
    EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

// Does without the Servers fixture because that registers CLSID_TestInner, and the first lookup
// needs the class unregistered.
TEST(ServerLookup, UnknownClassesAndMissingLibrariesFail)
{
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    void *out = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_TestInner, nullptr, 0, IUnknown::Iid, &out), REGDB_E_CLASSNOTREG);
    {
        const ServerRegistration nowhere(CLSID_TestInner, "/nonexistent/NoServer.so");
        EXPECT_EQ(CoGetClassObject(CLSID_TestInner, 0, IClassFactory::Iid, &out), CO_E_DLLNOTFOUND);
    }
    EXPECT_EQ(out, nullptr);
    CoUninitialize();
}

// An object whose tear-down calls back into its own counting.
class Reentrant : public Aggregatable<IOuterFace> {
public:
    Reentrant(ServerModule &module, int &destroyed) : Aggregatable(module, nullptr), destroyed_(destroyed) {}
    ~Reentrant() override { ++destroyed_; }

protected:
    // Raises the count and drops it again while the tear-down is already running. The test below
    // expects this inner Release not to start a second tear-down, so destroyed must end at 1.
    void LastRelease() override
    {
        nonDelegating()->AddRef();
        nonDelegating()->Release();
    }

private:
    int &destroyed_;
};

TEST(ServerObjects, CountFromZeroAndTearDownOnce)
{
    ServerModule module;
    int destroyed = 0;
    // Kept as a raw pointer because Ptr takes over a reference the caller holds, and this object
    // starts with none: its first AddRef returns 1, where an Object<...> already starts at 1.
    IUnknown *object = (new Reentrant(module, destroyed))->nonDelegating();
    EXPECT_EQ(module.Objects(), 1);
    // The module counts the object from its construction, so unloading is refused even before
    // anyone holds a reference.
    EXPECT_EQ(module.CanUnloadNow(), S_FALSE);
    EXPECT_EQ(object->AddRef(), 1u);
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(module.Objects(), 0);
    EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

TEST(TaskMemory, KeepsALedgerAndCanBeMadeToFail)
{
    const size_t before = LiveTaskBlocks();
    void *block = CoTaskMemAlloc(16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(LiveTaskBlocks(), before + 1);
    {
        const TaskMemoryFailure failure;
        EXPECT_EQ(CoTaskMemAlloc(16), nullptr);
    }
    CoTaskMemFree(block);
    // Freeing null must leave the ledger alone; if it counted, the last check would find before -
    // 1.
    CoTaskMemFree(nullptr);
    EXPECT_EQ(LiveTaskBlocks(), before);
}

} // namespace
