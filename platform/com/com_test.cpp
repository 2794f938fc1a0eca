// Identifiers, counted objects, strings, apartments and class creation.

#include <gtest/gtest.h>

#include <thread>

#include "platform/com/apartment.h"
#include "platform/com/variant.h"

namespace {

using namespace com;

// Used both as text to format and as a class identifier; no interface in these tests has it, so
// asking for it as one must fail.
constexpr GUID Sample = {0xE76318AC, 0x9EE6, 0x4224, {0xB2, 0x5A, 0x89, 0x93, 0x83, 0xC6, 0x65, 0x5C}};

TEST(Guid, FormatsAndParsesTheBracedForm)
{
    EXPECT_EQ(FormatGuid(Sample), "{E76318AC-9EE6-4224-B25A-899383C6655C}");
    const auto lower = ParseGuid("{e76318ac-9ee6-4224-b25a-899383c6655c}");
    ASSERT_TRUE(lower);
    EXPECT_EQ(*lower, Sample);
    // The first four have the wrong length (0, 36, 37 and 39 characters instead of 38). The last
    // three have the right one and fail on a '+' where a dash belongs, a G in the first field, and
    // a space in the last byte.
    for (const char *bad : {"", "E76318AC-9EE6-4224-B25A-899383C6655C", "{E76318AC-9EE6-4224-B25A-899383C6655C",
                            "{E76318AC-9EE6-4224-B25A-899383C6655CC}", "{E76318AC+9EE6-4224-B25A-899383C6655C}",
                            "{E76318AG-9EE6-4224-B25A-899383C6655C}", "{E76318AC-9EE6-4224-B25A-899383C6655 }"})
        EXPECT_FALSE(ParseGuid(bad)) << bad;
    EXPECT_TRUE(GuidLess{}(GUID{1, 0, 0, {}}, GUID{2, 0, 0, {}}));
    EXPECT_FALSE(GuidLess{}(Sample, Sample));
}

struct IFirst : IUnknown {
    static constexpr GUID Iid = {0x246b1b67, 0xaf74, 0x4519, {0x9d, 0x7e, 0x91, 0xc1, 0x99, 0x45, 0xde, 0x05}};
    virtual int First() = 0;

protected:
    // Protected and not virtual: deleting through the interface does not compile, so an object is
    // let go through Release.
    ~IFirst() = default;
};

struct ISecond : IUnknown {
    static constexpr GUID Iid = {0xffcbc566, 0x6219, 0x4a07, {0xa7, 0x2d, 0x7e, 0x33, 0xd3, 0x69, 0x92, 0x04}};
    virtual int Second() = 0;

protected:
    ~ISecond() = default;
};

class Both : public Object<IFirst, ISecond> {
public:
    explicit Both(bool withSecond = true) : withSecond_(withSecond) {}
    int First() override { return 1; }
    int Second() override { return 2; }

protected:
    // Withholds just ISecond when built without it, although the class still implements it.
    bool Offers(const GUID &asked) const override { return withSecond_ || !(asked == ISecond::Iid); }

private:
    bool withSecond_;
};

TEST(Object, AnswersItsInterfacesCountsAndDeletesAtTheLastRelease)
{
    const size_t before = LiveObjects();
    {
        Ptr<IFirst> first(new Both);
        EXPECT_EQ(LiveObjects(), before + 1);
        Ptr<ISecond> second = first.Query<ISecond>();
        ASSERT_TRUE(second);
        EXPECT_EQ(second->Second(), 2);
        Ptr<IUnknown> a = first.Query<IUnknown>(), b = second.Query<IUnknown>();
        EXPECT_EQ(a.get(), b.get()) << "one identity whichever interface is asked";
        // A non-null start value shows that the failed query writes null.
        void *none = reinterpret_cast<void *>(1);
        EXPECT_EQ(first->QueryInterface(Sample, &none), E_NOINTERFACE);
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(first->QueryInterface(ISecond::Iid, nullptr), E_POINTER);
        // Four pointers hold the object here (first, second, a and b), so one more reference makes
        // 5.
        EXPECT_EQ(first->AddRef(), 5u);
        EXPECT_EQ(first->Release(), 4u);
    }
    EXPECT_EQ(LiveObjects(), before);
    Ptr<IFirst> without(new Both(false));
    EXPECT_FALSE(without.Query<ISecond>()) << "an interface the object is built without";
}

TEST(Variant, StringsKnowTheirLengthAndTheLedgerBalances)
{
    const size_t before = LiveStrings();
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    // The literal holds seven characters, but the copy ends at the first null, which leaves "Cam"
    // and a length of 3.
    v.bstrVal = SysAllocString(u"Cam\0era");
    ASSERT_NE(v.bstrVal, nullptr);
    EXPECT_EQ(SysStringLen(v.bstrVal), 3u);
    EXPECT_EQ(LiveStrings(), before + 1);
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_EQ(LiveStrings(), before);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
}

TEST(Apartment, CountsPerThreadAndRefusesTheOtherKind)
{
    EXPECT_EQ(ApartmentCount(), 0);
    // Both S_OK and S_FALSE count, so these two calls need the first two CoUninitialize calls
    // after the thread.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    EXPECT_EQ(ApartmentCount(), 2) << "the refused call is not counted";
    // The other kind succeeds here because mode and count are thread-local; the main thread's stay
    // as they were.
    std::thread([] {
        EXPECT_EQ(ApartmentCount(), 0) << "another thread has its own";
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        CoUninitialize();
    }).join();
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(ApartmentCount(), 0);
    CoUninitialize();
    EXPECT_EQ(ApartmentCount(), 0) << "one too many leaves the count at zero";
}

TEST(Apartment, CreationNeedsAnApartmentAndARegisteredClassTheLatestFirst)
{
    void *out = nullptr;
    // The class is unregistered too, so this result shows that the apartment is checked first.
    EXPECT_EQ(CoCreateInstance(Sample, nullptr, CLSCTX_INPROC_SERVER, IFirst::Iid, &out), CO_E_NOTINITIALIZED);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoCreateInstance(Sample, nullptr, CLSCTX_INPROC_SERVER, IFirst::Iid, &out), REGDB_E_CLASSNOTREG);
    auto make = [](bool second) {
        return [second](const GUID &iid, void **made) {
            // The query's own reference leaves through made; object drops its reference on return,
            // so a refused query destroys the new object.
            Ptr<IFirst> object(new Both(second));
            return object->QueryInterface(iid, made);
        };
    };
    {
        const ClassRegistration base(Sample, make(true));
        {
            // Its objects lack ISecond, so E_NOINTERFACE shows that this later registration
            // answered and not base; when it ends, base serves ISecond again.
            const ClassRegistration stand(Sample, make(false));
            EXPECT_EQ(CoCreateInstance(Sample, nullptr, CLSCTX_INPROC_SERVER, ISecond::Iid, &out), E_NOINTERFACE);
        }
        Ptr<ISecond> second;
        EXPECT_EQ(CoCreateInstance(Sample, nullptr, CLSCTX_INPROC_SERVER, ISecond::Iid, second.PutVoid()), S_OK);
        ASSERT_TRUE(second);
        // A plain factory has no parameter for an outer object, so the request is refused before
        // it runs.
        Ptr<IFirst> outer(new Both);
        EXPECT_EQ(CoCreateInstance(Sample, outer.Query<IUnknown>().get(), CLSCTX_INPROC_SERVER, ISecond::Iid, &out),
                  CLASS_E_NOAGGREGATION);
    }
    EXPECT_EQ(CoCreateInstance(Sample, nullptr, CLSCTX_INPROC_SERVER, IFirst::Iid, &out), REGDB_E_CLASSNOTREG);
    CoUninitialize();
}

} // namespace
