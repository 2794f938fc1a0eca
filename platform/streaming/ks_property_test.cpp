// Property requests against a device property table, as the stream class
// answers them before and after the minidriver: the table's refusals, the
// sizes a short buffer is told, what reaches the handler and comes back,
// and the basic-support and default-value records built from the values.

#include "platform/streaming/ks_property.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Runs requests through ks::AnswerProperty against one small table and checks the status, the
// reported size and the bytes left in the buffer. Request() builds the input bytes, and Minidriver
// supplies a handler that counts its calls, so a test can tell an answer given from the table from
// one that went through the handler. The three tests take the paths in turn: requests the table
// refuses, gets and sets passed on, and records built from Values. The table is constant and
// shared, while the Minidriver is made afresh inside each test.
constexpr GUID BrightnessSet = {0xC6E13360, 0x30AC, 0x11D0, {0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56}};
constexpr GUID OtherSet = {0x6A2E0670, 0x28E4, 0x11D0, {0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56}};

// Brightness 0..255 in steps of 1, default 128; a read-only id 1; a
// write-only id 2. Requests carry 8 bytes of instance after the KSPROPERTY,
// values are LONGs.
const KSPROPERTY_STEPPING_LONG Steps = {1, 0, {0, 255}};
const LONG Fallback = 128;
// The order matters to the tests below: the stepping range is read from right behind the first
// header, and the default-values answer must pick out the second list by its flag.
const KSPROPERTY_MEMBERSLIST lists[] = {
    {{KSPROPERTY_MEMBER_STEPPEDRANGES, sizeof Steps, 1, 0}, &Steps},
    {{KSPROPERTY_MEMBER_VALUES, sizeof Fallback, 1, KSPROPERTY_MEMBER_FLAG_DEFAULT}, &Fallback},
};
// The 2 is the number of entries in lists and has to be changed together with it.
const KSPROPERTY_VALUES Values = {{ks::PropTypeSetGeneral, 0, 0}, 2, lists};
int handler = 0; // only its address matters
// 24 bytes of KSPROPERTY and 8 of instance data make 32, so the refusal case with MinRequest - 1
// sends 31.
constexpr ULONG MinRequest = sizeof(KSPROPERTY) + 8;
// A null pointer closes a direction: id 1 has no set pointer and id 2 no get pointer. Id 0 has
// both, and it alone has Values to build records from.
const KSPROPERTY_ITEM items[] = {
    {0, &handler, MinRequest, sizeof(LONG), &handler, const_cast<KSPROPERTY_VALUES *>(&Values), 0, nullptr, nullptr, 0},
    {1, &handler, MinRequest, sizeof(LONG), nullptr, nullptr, 0, nullptr, nullptr, 0},
    {2, nullptr, MinRequest, sizeof(LONG), &handler, nullptr, 0, nullptr, nullptr, 0},
};
const KSPROPERTY_SET table[] = {{&BrightnessSet, 3, items, 0, nullptr}};

// Builds the raw input of a request. With the default size the 8 instance bytes behind the
// KSPROPERTY keep the 0xEE filler.
std::vector<uint8_t> Request(ULONG id, ULONG flags, const GUID &set = BrightnessSet, size_t bytes = MinRequest)
{
    std::vector<uint8_t> r(bytes, 0xEE);
    const KSPROPERTY property{set, id, flags};
    // Copies the smaller of the two sizes, so a request of 20 bytes holds a cut-off KSPROPERTY
    // instead of overrunning the vector.
    std::memcpy(r.data(), &property, std::min(bytes, sizeof property));
    return r;
}

// The minidriver's side: a get answers 200 (and says it moved `moved`
// bytes), a set is recorded.
struct Minidriver {
    int calls = 0;
    bool lastSet = false;
    LONG written = 0;
    // Reported whatever was really copied, so a test can claim 0, 12 or 64 bytes while the handler
    // still moves one LONG.
    ULONG moved = sizeof(LONG);
    NTSTATUS answer = STATUS_SUCCESS;

    ks::PropertyHandler Handler()
    {
        // The lambda keeps a pointer to this object, so the Minidriver has to outlive the handler
        // it gives out.
        return [this](bool set, STREAM_PROPERTY_DESCRIPTOR &d, ULONG &transferred) {
            ++calls;
            lastSet = set;
            if (set) {
                // Reads a whole LONG without looking at a length; the minimum data size in the
                // table is what guarantees that it is there.
                std::memcpy(&written, d.PropertyInfo, sizeof written);
            } else {
                const LONG value = 200;
                std::memcpy(d.PropertyInfo, &value, sizeof value);
            }
            transferred = moved;
            return answer;
        };
    }
};

TEST(PropertyTable, RequestsTheTableRefusesNeverReachTheMinidriver)
{
    // The sizes decide between two refusals of a get: 2 bytes for a 4-byte value are too small and
    // report 0, while no buffer at all is a size query and reports 4.
    const struct {
        const char *what;
        std::vector<uint8_t> request;
        size_t data;
        NTSTATUS status;
        ULONG returned;
    } cases[] = {
        {"shorter than a property", Request(0, KSPROPERTY_TYPE_GET, BrightnessSet, 20), 4, STATUS_INVALID_PARAMETER, 0},
        {"another set", Request(0, KSPROPERTY_TYPE_GET, OtherSet), 4, STATUS_NOT_FOUND, 0},
        {"an id the set lacks", Request(7, KSPROPERTY_TYPE_GET), 4, STATUS_NOT_FOUND, 0},
        {"neither get nor set", Request(0, 0), 4, STATUS_INVALID_PARAMETER, 0},
        {"a set of a read-only id", Request(1, KSPROPERTY_TYPE_SET), 4, STATUS_INVALID_DEVICE_REQUEST, 0},
        {"a get of a write-only id", Request(2, KSPROPERTY_TYPE_GET), 4, STATUS_INVALID_DEVICE_REQUEST, 0},
        {"an instance too short", Request(0, KSPROPERTY_TYPE_GET, BrightnessSet, MinRequest - 1), 4,
         STATUS_BUFFER_TOO_SMALL, 0},
        {"a get into a short buffer", Request(0, KSPROPERTY_TYPE_GET), 2, STATUS_BUFFER_TOO_SMALL, 0},
        {"a get without a buffer is told the size", Request(0, KSPROPERTY_TYPE_GET), 0, STATUS_BUFFER_OVERFLOW,
         sizeof(LONG)},
        {"a set without a value", Request(0, KSPROPERTY_TYPE_SET), 0, STATUS_BUFFER_TOO_SMALL, 0},
        {"basic support of an id without values", Request(1, KSPROPERTY_TYPE_BASICSUPPORT), 40, STATUS_NOT_SUPPORTED,
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Minidriver driver;
        std::vector<uint8_t> data(c.data);
        // Starts at a value that no case expects, so a refusal that left it unwritten would fail
        // the check.
        ULONG returned = 99;
        EXPECT_EQ(ks::AnswerProperty(table, c.request, data, returned, driver.Handler()), c.status);
        EXPECT_EQ(returned, c.returned);
        EXPECT_EQ(driver.calls, 0);
    }
}

TEST(PropertyTable, GetsAndSetsGoToTheMinidriverAndOnlyTheBytesMovedComeBack)
{
    Minidriver driver;
    // Twice the size of the value, so bytes 4 to 7 can show whether anything past the 4 moved was
    // written.
    std::vector<uint8_t> data(8, 0xAA);
    ULONG returned = 0;
    ASSERT_EQ(ks::AnswerProperty(table, Request(0, KSPROPERTY_TYPE_GET), data, returned, driver.Handler()),
              STATUS_SUCCESS);
    EXPECT_EQ(returned, sizeof(LONG));
    LONG value = 0;
    std::memcpy(&value, data.data(), sizeof value);
    EXPECT_EQ(value, 200);
    EXPECT_EQ(data[4], 0xAA) << "past the bytes moved the buffer stays";

    driver.moved = 64; // more than the buffer holds
    EXPECT_EQ(ks::AnswerProperty(table, Request(0, KSPROPERTY_TYPE_GET), data, returned, driver.Handler()),
              STATUS_SUCCESS);
    EXPECT_EQ(returned, 8u) << "never more than the buffer";

    const LONG wanted = 77;
    std::vector<uint8_t> in(sizeof wanted);
    std::memcpy(in.data(), &wanted, sizeof wanted);
    // A set that reports no bytes moved must still succeed and deliver its value.
    driver.moved = 0;
    EXPECT_EQ(ks::AnswerProperty(table, Request(0, KSPROPERTY_TYPE_SET), in, returned, driver.Handler()),
              STATUS_SUCCESS);
    EXPECT_TRUE(driver.lastSet);
    EXPECT_EQ(driver.written, 77);

    // A warning passes on the size the minidriver needs.
    driver.answer = STATUS_BUFFER_OVERFLOW;
    // 12 is more than the 8-byte buffer. On success the count is cut to the buffer, but here it is
    // a needed size and must come through whole.
    driver.moved = 12;
    EXPECT_EQ(ks::AnswerProperty(table, Request(0, KSPROPERTY_TYPE_GET), data, returned, driver.Handler()),
              STATUS_BUFFER_OVERFLOW);
    EXPECT_EQ(returned, 12u);
}

TEST(PropertyTable, BasicSupportAndDefaultValuesComeFromTheItemsValues)
{
    // 40 for the description, 2 x 16 for the headers, 16 for the range and 4 for the default: 92
    // bytes.
    const size_t whole = sizeof(KSPROPERTY_DESCRIPTION) + 2 * sizeof(KSPROPERTY_MEMBERSHEADER) + sizeof Steps +
                         sizeof Fallback;
    Minidriver driver;
    ULONG returned = 0;
    std::vector<uint8_t> none;
    EXPECT_EQ(ks::AnswerProperty(table, Request(0, KSPROPERTY_TYPE_BASICSUPPORT), none, returned, driver.Handler()),
              STATUS_BUFFER_OVERFLOW);
    EXPECT_EQ(returned, whole) << "the size of the whole record";

    // A buffer of exactly one ULONG is a shorter form of the query and gets the access flags
    // alone.
    std::vector<uint8_t> flags(sizeof(ULONG));
    ASSERT_EQ(ks::AnswerProperty(table, Request(0, KSPROPERTY_TYPE_BASICSUPPORT), flags, returned, driver.Handler()),
              STATUS_SUCCESS);
    ULONG access = 0;
    std::memcpy(&access, flags.data(), sizeof access);
    EXPECT_EQ(access, KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_BASICSUPPORT);

    std::vector<uint8_t> record(whole);
    ASSERT_EQ(ks::AnswerProperty(table, Request(0, KSPROPERTY_TYPE_BASICSUPPORT), record, returned, driver.Handler()),
              STATUS_SUCCESS);
    EXPECT_EQ(returned, whole);
    KSPROPERTY_DESCRIPTION description;
    std::memcpy(&description, record.data(), sizeof description);
    EXPECT_EQ(description.DescriptionSize, whole);
    EXPECT_EQ(description.MembersListCount, 2u);
    KSPROPERTY_STEPPING_LONG range;
    // The range starts at 40 + 16 = 56, behind the description and the first header.
    std::memcpy(&range, record.data() + sizeof description + sizeof(KSPROPERTY_MEMBERSHEADER), sizeof range);
    EXPECT_EQ(range.Bounds.SignedMaximum, 255);

    // 40 + 16 + 4 = 60 bytes: the stepped range is left out of this answer.
    std::vector<uint8_t> defaults(sizeof(KSPROPERTY_DESCRIPTION) + sizeof(KSPROPERTY_MEMBERSHEADER) + sizeof(LONG));
    ASSERT_EQ(
        ks::AnswerProperty(table, Request(0, KSPROPERTY_TYPE_DEFAULTVALUES), defaults, returned, driver.Handler()),
        STATUS_SUCCESS);
    EXPECT_EQ(returned, defaults.size()) << "the default list alone";
    LONG value = 0;
    std::memcpy(&value, defaults.data() + defaults.size() - sizeof value, sizeof value);
    EXPECT_EQ(value, 128);
    EXPECT_EQ(driver.calls, 0) << "the class answers these itself";

    // 39 bytes are more than the flags need but one short of a description, so neither form fits.
    std::vector<uint8_t> ShortRecord(sizeof(KSPROPERTY_DESCRIPTION) - 1);
    EXPECT_EQ(
        ks::AnswerProperty(table, Request(0, KSPROPERTY_TYPE_BASICSUPPORT), ShortRecord, returned, driver.Handler()),
        STATUS_BUFFER_TOO_SMALL);
}

} // namespace
