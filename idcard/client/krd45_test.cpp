/*
 * Runs the whole client library, from the exports' methods down, against a fake reader and a fake
 * security module. Card answers are queued with Script in the order the library will ask for them:
 * select, fetch, length, range, then the data pieces. The tests check result codes, which parts of
 * a record are filled after a failure, and the photo file on disk. The card reads here need no
 * Init, because the fake reader answers from its script.
 */
#include "idcard/client/krd45.h"

#include "idcard/client/testing/fake_reader.h"
#include "idcard/contracts/krd45_settings.h"
#include "platform/readeraccess/qrtapi_ext.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace krd45 {
namespace {

using test::Answer;
using test::Bytes;
using test::FileAnswers;

Answer Sw(uint16_t word) { return {{uint8_t(word >> 8), uint8_t(word)}}; }

// A file of 424 bytes, the length of the personal data row, all zero but for the name at offset
// 153 and the identity number at 273. The zeros after each text end the string in the record.
Bytes PersonalFile()
{
    Bytes p(424, 0);
    std::memcpy(p.data() + 153, "ALI BIN ABU", 11);
    std::memcpy(p.data() + 273, "800513145001", 12);
    return p;
}

// The address row's 151 bytes, with just the city set, at offset 96.
Bytes AddressFile()
{
    Bytes a(151, 0);
    std::memcpy(a.data() + 96, "IPOH", 4);
    return a;
}

// The library over a fake reader whose module holds the demo keys.
class LibraryFixture : public testing::Test {
protected:
    void Script(std::deque<Answer> answers)
    {
        for (Answer &a : answers)
            reader.cardScript.push_back(std::move(a));
    }

    // Declared in order of need: the folder before the variables that hold its paths, the module
    // before the reader that points to it, and the library last, so that it is destroyed before
    // the things it uses.
    test::TempFolder dir;
    test::ScopedEnv provisioning{krd45::settings::Provisioning, dir.DemoProvisioning()};
    test::ScopedEnv photoPath{krd45::settings::PhotoPath, dir.File("Photo.jpg")};
    test::FakeSam sam{"Demo key source one", "Demo key source two"};
    test::FakeReader reader{&sam};
    // A constant seed makes each authentication run the same way.
    Krd45 library{reader, [] { return 7u; }};
    // Records for the tests that call several exports in turn.
    struct {
        JPNCardInfo jpn{};
        JPJCardInfo jpj{};
        IMMCardInfo imm{};
        PhotoImage photo{};
        MepsBalance balance{};
    } records;
};

// One export's call and the result it should give.
struct ExportCall {
    const char *name;
    std::function<int32_t()> call;
    int32_t result;
};

TEST_F(LibraryFixture, InitAuthenticatesOnHandleZeroAndCloseFreesBothHandles)
{
    // The 0 means success and is also stored as the card handle. The second Init shows that Close
    // leaves the library able to authenticate again.
    EXPECT_EQ(library.Init(), 0);
    EXPECT_EQ(library.Close(), 0);
    EXPECT_TRUE(reader.openHandles.empty());
    EXPECT_EQ(library.Init(), 0);
}

TEST_F(LibraryFixture, FailedInitBecomesTheCardHandle)
{
    // The refused challenge's status word comes back as Init's result and, as any result of Init
    // does, replaces the handle.
    sam.challengeSw = 0x6D00;
    EXPECT_EQ(library.Init(), 0x6D00);
    EXPECT_EQ(library.CardHandle(), 0x6D00);
}

TEST_F(LibraryFixture, IdentityReadFillsPersonalDataAndAddress)
{
    Script(FileAnswers(PersonalFile()));
    Script(FileAnswers(AddressFile()));
    JPNCardInfo info{};
    EXPECT_EQ(library.GetJPNCardInfo(&info), 0);
    EXPECT_STREQ(info.Name, "ALI BIN ABU");
    EXPECT_STREQ(info.IDNo, "800513145001");
    EXPECT_STREQ(info.City, "IPOH");
}

TEST_F(LibraryFixture, IdentityReadResults)
{
    struct Case {
        const char *name;
        bool personalFails, addressFails;
        int32_t result;
    };
    const Case cases[] = {{"personal fails", true, false, 2}, {"address fails", false, true, 3}};
    for (const Case &c : cases) {
        // When the personal read fails the address is never asked for, so its answers are still
        // queued and must not reach the next case.
        reader.cardScript.clear();
        // Two refusals are needed to fail a select: one for the first identifier and one for the
        // alternate.
        Script(c.personalFails ? std::deque<Answer>{Sw(0x6A82), Sw(0x6A82)} : FileAnswers(PersonalFile()));
        Script(c.addressFails ? std::deque<Answer>{Sw(0x6A82), Sw(0x6A82)} : FileAnswers(AddressFile()));
        JPNCardInfo info{};
        EXPECT_EQ(library.GetJPNCardInfo(&info), c.result) << c.name;
        // A failed address read does not undo the personal data read before it.
        EXPECT_STREQ(info.Name, c.personalFails ? "" : "ALI BIN ABU") << c.name;
    }
    EXPECT_EQ(library.GetJPNCardInfo(nullptr), 1);
}

// A card that answers every command "more data waiting" and never sends any:
// each read ends after its first empty piece.
TEST_F(LibraryFixture, ReadsEndWhenTheCardOnlyAnnouncesMore)
{
    const ExportCall cases[] = {
        {"identity", [&] { return library.GetJPNCardInfo(&records.jpn); }, 2},
        {"driving licence", [&] { return library.GetJPJCardInfo(&records.jpj); }, 1},
        {"immigration", [&] { return library.GetIMMCardInfo(&records.imm); }, 1},
        {"photo", [&] { return library.GetPhotoImage(&records.photo); }, 1},
    };
    for (const ExportCall &c : cases) {
        // 61 10 passes as a status word, so each step before the data is accepted. The script is
        // far longer than a read needs, so a read that failed to stop would show in the command
        // count.
        reader.cardScript.assign(10000, Sw(0x6110));
        reader.cardCommands.clear();
        EXPECT_EQ(c.call(), c.result) << c.name;
        // Select, fetch, length, range, and the one empty piece.
        EXPECT_EQ(reader.cardCommands.size(), 5u) << c.name;
    }
}

// The exports are called from C: whatever throws beneath them ends the call
// with the export's failure result instead.
TEST_F(LibraryFixture, NothingThrownBeneathLeavesAnExport)
{
    // Init comes first and stores its failure code as the handle, which is checked after the loop.
    // The balance call gives 3 because the throw already happens while the card is being started.
    const ExportCall cases[] = {
        {"init", [&] { return library.Init(); }, 0xE4A4},
        {"close", [&] { return library.Close(); }, QR_E_INTERNAL},
        {"reset", [&] { return library.ResetCard(0); }, QR_E_INTERNAL},
        {"status", [&] { return library.GetCardStatus(0); }, QR_E_INTERNAL},
        {"identity", [&] { return library.GetJPNCardInfo(&records.jpn); }, 2},
        {"driving licence", [&] { return library.GetJPJCardInfo(&records.jpj); }, 1},
        {"immigration", [&] { return library.GetIMMCardInfo(&records.imm); }, 1},
        {"photo", [&] { return library.GetPhotoImage(&records.photo); }, 1},
        {"purse", [&] { return library.GetMepsBalance(0, &records.balance); }, 3},
    };
    reader.throws = true;
    for (const ExportCall &c : cases) {
        int32_t result = 0;
        EXPECT_NO_THROW(result = c.call()) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
    }
    EXPECT_EQ(library.CardHandle(), 0xE4A4);
    reader.throws = false;
}

TEST_F(LibraryFixture, ImmigrationStopsAtTheFirstFailingGroup)
{
    Bytes group(22, 0);
    std::memcpy(group.data() + 3, "A1", 2);
    Script(FileAnswers(group));
    // Refuses both identifiers for group 2. Group 1 keeps its number, and group 3 is not tried.
    Script({Sw(0x6A82), Sw(0x6A82)});
    IMMCardInfo info{};
    EXPECT_EQ(library.GetIMMCardInfo(&info), 1);
    EXPECT_STREQ(info.Group[0].Number, "A1");
    EXPECT_STREQ(info.Group[1].Number, "");
}

TEST_F(LibraryFixture, CardStatus)
{
    // Status 1 is a card that is present and 3 one that is powered; the other values, known or
    // not, give 0.
    const std::pair<uint8_t, int32_t> cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 2}, {9, 0}};
    for (const auto &[status, result] : cases) {
        reader.cardStatus = status;
        EXPECT_EQ(library.GetCardStatus(0), result) << int(status);
    }
    reader.infoResult = -12;
    EXPECT_EQ(library.GetCardStatus(0), -12);
}

TEST_F(LibraryFixture, PhotoIsWrittenWithItsOwnLengthForOwnerOnly)
{
    // The length of the photo row in the file index, just under the session's 4096-byte photo
    // buffer.
    Bytes photo(4003);
    for (std::size_t i = 0; i < photo.size(); ++i)
        photo[i] = uint8_t(i);
    // Sixteen pieces of 250 make 4000 bytes and a seventeenth brings the last 3, so the photo is
    // put together from a long chain with a short end.
    Script(FileAnswers(photo, 250));
    PhotoImage image{};
    ASSERT_EQ(library.GetPhotoImage(&image), 0);
    EXPECT_EQ(image.Length, 4003u);
    EXPECT_EQ(Bytes(image.Photo, image.Photo + 4003), photo);
    EXPECT_EQ(dir.Read("Photo.jpg"), std::string(photo.begin(), photo.end()));
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("Photo.jpg").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions, which must be read and write
    // for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LibraryFixture, FailedOrEmptyPhotoReadWritesNothing)
{
    // The second read passes its four opening commands and then gets a piece without data, which
    // SCRGetData reports as a failure.
    const std::deque<Answer> reads[] = {
        {Sw(0x6A82), Sw(0x6A82)},                                     // refused select
        {Sw(0x9000), Sw(0x9000), Sw(0x9000), Sw(0x9000), Sw(0x9000)}, // no data
    };
    for (const auto &answers : reads) {
        reader.cardScript.clear();
        Script(answers);
        PhotoImage image;
        // Filled with a pattern so that any write to the record by a failed read would show.
        std::memset(&image, 0xEE, sizeof image);
        library.GetPhotoImage(&image);
        EXPECT_EQ(image.Length, 0xEEEEEEEEu);
        EXPECT_EQ(image.Photo[0], 0xEE);
    }
    struct stat st {};
    // stat must fail here, which means no file was created.
    EXPECT_NE(::stat(dir.File("Photo.jpg").c_str(), &st), 0);
}

TEST_F(LibraryFixture, PurseNeedsAPoweredCard)
{
    // Any nonzero result from starting the card gives 3; the 5 itself is not passed on.
    reader.cardStartResult = 5;
    MepsBalance balance;
    // The pattern must survive the first call, which returns before it touches the record.
    std::memset(&balance, 0xAB, sizeof balance);
    EXPECT_EQ(library.GetMepsBalance(0, &balance), 3);
    EXPECT_EQ(balance.Zero, 0xABABABABu);
    reader.cardStartResult = 0;
    // Answers for the three purse commands. The balance bytes 00 01 00 are read high byte first,
    // giving 256.
    Script({Sw(0x9000), {{0, 0, 0, 0, 0, 0, 0, 0, 0x90, 0x00}}, {{0, 0x01, 0x00, 0, 0, 0x90, 0x00}}});
    EXPECT_EQ(library.GetMepsBalance(0, &balance), 0);
    EXPECT_EQ(balance.Balance, 256.0);
    EXPECT_EQ(balance.Zero, 0u);
}

} // namespace
} // namespace krd45
