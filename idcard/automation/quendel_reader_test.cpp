/*
 * Checks the reader object against a scripted client library, so no reader or card is needed. A
 * test sets results and record fillers on the fake, calls a member, then looks at the arguments,
 * the error or the recorded order of library calls. The argument structs hold the long
 * by-reference lists of the reads, and ErrorOf turns a raised error into a number that can be
 * compared. The fixture gives each test a fresh fake and a closed reader.
 */
#include "idcard/automation/automation_errors.h"
#include "idcard/automation/quendel_reader.h"

#include "platform/core/runtime_error.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace lectora {
namespace {

// The client library as a script: a result per export, record fillers, and
// the calls in order.
class FakeKrd45 : public Krd45Api {
public:
    // The port becomes part of the recorded text, so one comparison of the list checks both the
    // order and the port.
    int16_t Init(int32_t, int32_t port) override { return Note("Init " + std::to_string(port), initResult); }
    int16_t Close(int32_t) override { return Note("Close", closeResult); }
    int16_t ResetCard(int32_t) override { return Note("Reset", resetResult); }
    int16_t GetCardStatus(int32_t) override { return Note("Status", statusResult); }
    int16_t GetJPNCardInfo(int32_t, JPNCardInfo *r) override { return Fill("JPN", fillJpn, *r, jpnResult); }
    int16_t GetJPJCardInfo(int32_t, JPJCardInfo *r) override { return Fill("JPJ", fillJpj, *r, jpjResult); }
    int16_t GetIMMCardInfo(int32_t, IMMCardInfo *r) override { return Fill("IMM", fillImm, *r, immResult); }
    int16_t GetPhotoImage(int32_t, PhotoImage *r) override { return Fill("Photo", fillPhoto, *r, photoResult); }
    int16_t GetMepsBalance(int32_t, MepsBalance *) override { return Note("Meps", 0); }

    // Results are 0, success, unless a test changes them. The status starts at 2.
    int16_t initResult = 0, closeResult = 0, resetResult = 0, statusResult = 2;
    int16_t jpnResult = 0, jpjResult = 0, immResult = 0, photoResult = 0;
    // The default fillers write nothing, so the record stays zeroed. That is enough for a failing
    // read, but a successful identity read then stops at the empty birth date.
    std::function<void(JPNCardInfo &)> fillJpn = [](JPNCardInfo &) {};
    std::function<void(JPJCardInfo &)> fillJpj = [](JPJCardInfo &) {};
    std::function<void(IMMCardInfo &)> fillImm = [](IMMCardInfo &) {};
    std::function<void(PhotoImage &)> fillPhoto = [](PhotoImage &) {};
    std::vector<std::string> calls;

private:
    // Adds the call to the list before giving the result, so failed calls are recorded too.
    int16_t Note(const std::string &call, int16_t result)
    {
        calls.push_back(call);
        return result;
    }
    template <typename Record>
    int16_t Fill(const std::string &call, const std::function<void(Record &)> &filler, Record &r, int16_t result)
    {
        // Runs whatever the result is, so a failing read can still have filled the record.
        filler(r);
        return Note(call, result);
    }
};

template <std::size_t W>
void Set(char (&field)[W], const char *text)
{
    // Leaves the last byte alone. The text ends in a zero there because the reader clears the
    // record before the fake fills it; strncpy pads the rest with zeros.
    std::strncpy(field, text, W - 1);
}

// The thirty by-reference arguments of an identity read.
struct JpnArgs {
    QString versionNo, size, oName, name, ksName, idNo, gender, oldIdNo, birthPlace;
    QDate birthDate, issueDate;
    // cardVerNo starts with a marker text, which shows afterwards that the read left this argument
    // alone.
    QString citizenship, race, religion, emOrigine, rj, kt, otherId, category, cardVerNo = "unchanged";
    QDate gcExpiryDate;
    QString gchNation, address1, address2, address3, postCode, city, state, socsoNo;
    Collection properties;

    int16_t Read(MyLectora &reader)
    {
        return reader.getJPNData(versionNo, size, oName, name, ksName, idNo, gender, oldIdNo, birthPlace, birthDate,
                                 issueDate, citizenship, race, religion, emOrigine, rj, kt, otherId, category,
                                 cardVerNo, gcExpiryDate, gchNation, address1, address2, address3, postCode, city,
                                 state, socsoNo, properties);
    }
};

struct JpjArgs {
    QString verNo, size, ownerCategory, licenseType, vehicleClass, psvClass, psvDesc, gdlClass, pdlDesc;
    QDate pdlStart, pdlEnd, cdlStart, cdlEnd, psvStart, psvEnd, gdlStart, gdlEnd;
    QString handiRegNo, kejaraPoint, suspenGenNo;
    QDate kejaraPointDate;
    QString suspensionInfo, ceLicenseType;
    // A marker date the licence read must leave in place.
    QDate ceDate = QDate(1999, 9, 9);
    QString ceRemark, summonData;
    Collection properties;

    int16_t Read(MyLectora &reader)
    {
        return reader.getJPJData(verNo, size, ownerCategory, licenseType, vehicleClass, psvClass, psvDesc, gdlClass,
                                 pdlDesc, pdlStart, pdlEnd, cdlStart, cdlEnd, psvStart, psvEnd, gdlStart, gdlEnd,
                                 handiRegNo, kejaraPoint, suspenGenNo, kejaraPointDate, suspensionInfo, ceLicenseType,
                                 ceDate, ceRemark, summonData, properties);
    }
};

struct ImmArgs {
    QString passportNo, passportType, singNo, singType, bruneiNo, bruneiType;
    QDate passportExpiry, singExpiry, bruneiExpiry;

    int16_t Read(MyLectora &reader)
    {
        return reader.getImmigrationData(passportNo, passportType, passportExpiry, singNo, singType, singExpiry,
                                         bruneiNo, bruneiType, bruneiExpiry, {});
    }
};

// Runs the call and gives the number of the runtime error it raises, or 0 if it raises none, so 0
// in a comparison means no error. Other exception types pass through and fail the test. The text
// pointers may be null and are written only when an error is caught.
long ErrorOf(const std::function<void()> &call, QString *description = nullptr, QString *source = nullptr)
{
    try {
        call();
    } catch (const core::RuntimeError &e) {
        if (description)
            *description = e.Description();
        if (source) {
            // Only a ReaderError carries a source, so a plain runtime error is told apart by the
            // text none.
            const auto *sourced = dynamic_cast<const ReaderError *>(&e);
            *source = sourced ? sourced->Source() : QStringLiteral("none");
        }
        return e.Number();
    }
    return 0;
}

// The smallest record that an identity read converts without an error: the birth date has to be
// real, while the issue date of zeros exercises the fallback to 1 January 1990.
void FillGoodJpn(JPNCardInfo &r)
{
    Set(r.Size, "01a8");
    Set(r.Name, "ALI BIN ABU");
    Set(r.IDNo, "800513145001");
    Set(r.BirthDate, "13/05/1980");
    Set(r.IssueDate, "00/00/0000");
    Set(r.CardVerNo, "0a");
    Set(r.GCExpiryDate, "31/12/2030");
    Set(r.City, "IPOH");
    r.Value = 7;
}

class ReaderFixture : public testing::Test {
protected:
    // Declared before the reader because members are built in this order and the reader takes a
    // copy of the pointer.
    std::shared_ptr<FakeKrd45> krd45 = std::make_shared<FakeKrd45>();
    QuendelReader reader{krd45};
};

TEST_F(ReaderFixture, NewObjectIsClosed)
{
    EXPECT_TRUE(reader.isClosed());
    EXPECT_EQ(reader.ReaderNo(), 0);
    EXPECT_EQ(reader.PortNo(), 0);
}

TEST_F(ReaderFixture, OpenPassesThePortAndPowersTheCard)
{
    EXPECT_EQ(reader.OpenReader(QR_PCSC), "Init KRD45 Success");
    EXPECT_FALSE(reader.isClosed());
    EXPECT_EQ(reader.PortNo(), 20);
    // The reset must follow Init, since opening also powers the card.
    EXPECT_EQ(krd45->calls, (std::vector<std::string>{"Init 20", "Reset"}));
}

TEST_F(ReaderFixture, FailedInitLeavesTheObjectClosedWithoutError)
{
    krd45->initResult = -2;
    EXPECT_EQ(reader.OpenReader(QR_USB), "Init KRD45 Failed");
    EXPECT_TRUE(reader.isClosed());
    // No Reset in the list: a failed Init returns before the card is touched.
    EXPECT_EQ(krd45->calls, (std::vector<std::string>{"Init 15"}));
}

TEST_F(ReaderFixture, PortErrorsChangeNothing)
{
    // -1 stands for no port and has its own error, while 40000 is over the 16-bit limit of 32767.
    // Both are refused before the port is stored, so PortNo stays 0.
    EXPECT_EQ(ErrorOf([&] { reader.OpenReader(-1); }), 10006);
    EXPECT_EQ(ErrorOf([&] { reader.OpenReader(40000); }), core::errors::Overflow);
    EXPECT_TRUE(krd45->calls.empty());
    EXPECT_EQ(reader.PortNo(), 0);
}

// One row of the error table: how to script the fake, what to call, and the number, description
// and source expected.
struct ErrorCase {
    const char *name;
    std::function<void(FakeKrd45 &)> arrange;
    std::function<void(QuendelReader &)> call;
    long number;
    const char *description;
    const char *source;
};

TEST_F(ReaderFixture, AutomationErrors)
{
    // The members with a handler of their own add their name to the source
    // of whatever leaves them; the others pass errors on as they come.
    const ErrorCase cases[] = {
        {"no port", [](FakeKrd45 &) {}, [](QuendelReader &r) { r.OpenReader(-1); }, 10006, "Please input COM. port No.",
         "My Card reader"},
        {"close", [](FakeKrd45 &k) { k.closeResult = 1; }, [](QuendelReader &r) { r.CloseReader(); }, 11006,
         "Close Failed", "Lectora.QuendelReader.QuendelReader.MyLectora_CloseReader"},
        {"reset at open", [](FakeKrd45 &k) { k.resetResult = 1; }, [](QuendelReader &r) { r.OpenReader(15); }, 11007,
         "Reset Card Failed", "Lectora.QuendelReader.QuendelReader.MyLectora_ResetReader"},
        {"identity", [](FakeKrd45 &k) { k.jpnResult = 3; }, [](QuendelReader &r) { JpnArgs().Read(r); }, 11007,
         "Get JPN Card Info Failed", "Lectora.QuendelReader.QuendelReader.MyLectora_getJPNData"},
        {"reset inside identity", [](FakeKrd45 &k) { k.resetResult = 1; }, [](QuendelReader &r) { JpnArgs().Read(r); },
         11007, "Reset Card Failed",
         "Lectora.QuendelReader.QuendelReader.MyLectora_ResetReader.QuendelReader.MyLectora_getJPNData"},
        {"date inside identity", [](FakeKrd45 &) {}, [](QuendelReader &r) { JpnArgs().Read(r); },
         core::errors::TypeMismatch, "Type mismatch", "Lectora.QuendelReader.QuendelReader.MyLectora_getJPNData"},
        {"licence", [](FakeKrd45 &k) { k.jpjResult = 1; }, [](QuendelReader &r) { JpjArgs().Read(r); }, 11009,
         "Application-defined or object-defined error",
         "Unable to get JPJ information!.QuendelReader.MyLectora_getJPJData"},
        {"immigration", [](FakeKrd45 &k) { k.immResult = 1; }, [](QuendelReader &r) { ImmArgs().Read(r); }, 11009,
         "Application-defined or object-defined error", "Lectora.QuendelReader"},
    };
    // A new fake and reader for each row keep one row's failure from reaching the next. Number
    // 11007 serves both a failed reset and a failed identity read, so the description is needed to
    // tell them apart. With a reset failing inside an identity read, the source gains the reset
    // member's name first and the outer member's name after it.
    for (const ErrorCase &c : cases) {
        auto k = std::make_shared<FakeKrd45>();
        c.arrange(*k);
        QuendelReader r(k);
        QString description, source;
        EXPECT_EQ(ErrorOf([&] { c.call(r); }, &description, &source), c.number) << c.name;
        EXPECT_EQ(description, c.description) << c.name;
        EXPECT_EQ(source, c.source) << c.name;
    }
}

TEST_F(ReaderFixture, IdentityReadOpensOnDemandAndFillsFullWidthFields)
{
    krd45->fillJpn = FillGoodJpn;
    JpnArgs a;
    EXPECT_EQ(a.Read(reader), 7);
    // Two resets: the first belongs to opening the reader, the second to the identity read itself.
    EXPECT_EQ(krd45->calls, (std::vector<std::string>{"Init 15", "Reset", "Reset", "JPN"}));
    // The field is 82 characters wide: 11 of text and 71 zeros.
    EXPECT_EQ(a.name, QString("ALI BIN ABU") + QString(71, QChar(0)));
    EXPECT_EQ(a.idNo.size(), 15);
    EXPECT_EQ(a.idNo.trimmed().left(12), "800513145001");
    EXPECT_EQ(a.socsoNo, QString(12, QChar(0)));
    // The version comes from the card version field, 4 wide: two characters and two zeros.
    EXPECT_EQ(a.versionNo, QString("0a") + QString(2, QChar(0)));
    EXPECT_EQ(a.cardVerNo, "unchanged");
    EXPECT_EQ(a.birthDate, QDate(1980, 5, 13));
    EXPECT_EQ(a.issueDate, QDate(1990, 1, 1));
    EXPECT_EQ(a.gcExpiryDate, QDate(2030, 12, 31));
}

TEST_F(ReaderFixture, EveryIdentityReadResetsTheCardButOtherReadsOnlyWhenNotReady)
{
    reader.OpenReader(15);
    krd45->fillJpn = FillGoodJpn;
    // This date goes through CardDate, which rejects an empty field, so a licence read that should
    // succeed must set it.
    krd45->fillJpj = [](JPJCardInfo &r) { Set(r.KejaraPointDate, "30/06/2021"); };
    // Drops the calls made by opening, leaving only those of the three reads.
    krd45->calls.clear();
    JpnArgs().Read(reader);
    JpnArgs().Read(reader);
    JpjArgs().Read(reader);
    // The licence read adds no Reset because the card is already marked ready.
    EXPECT_EQ(krd45->calls, (std::vector<std::string>{"Reset", "JPN", "Reset", "JPN", "JPJ"}));
}

// The record has a name but no birth date. Name comes before the date in the copying order and
// citizenship after it, so the first is filled and the second keeps its old text.
TEST_F(ReaderFixture, BadBirthDateRaisesTypeMismatchAfterTheEarlierArguments)
{
    krd45->fillJpn = [](JPNCardInfo &r) { Set(r.Name, "ALI"); };
    JpnArgs a;
    a.citizenship = "before";
    EXPECT_EQ(ErrorOf([&] { a.Read(reader); }), core::errors::TypeMismatch);
    EXPECT_EQ(a.name.left(3), "ALI");
    EXPECT_EQ(a.citizenship, "before");
}

TEST_F(ReaderFixture, LicenceReadConvertsItsDateRanges)
{
    krd45->fillJpj = [](JPJCardInfo &r) {
        Set(r.LicenseType, "PDLGDL");
        // Twenty characters, two dates of ten with nothing between them.
        Set(r.PDLValidity, "02/01/201004/03/2020");
        Set(r.KejaraPointDate, "30/06/2021");
        // A negative value shows that the record's value is returned as it is and not taken for a
        // failure.
        r.Value = -3;
    };
    JpjArgs a;
    EXPECT_EQ(a.Read(reader), -3);
    EXPECT_EQ(a.pdlStart, QDate(2010, 1, 2));
    EXPECT_EQ(a.pdlEnd, QDate(2020, 3, 4));
    // The range left empty falls back to 1 January 1990 without an error.
    EXPECT_EQ(a.cdlStart, QDate(1990, 1, 1));
    EXPECT_EQ(a.kejaraPointDate, QDate(2021, 6, 30));
    EXPECT_EQ(a.ceDate, QDate(1999, 9, 9));
    EXPECT_EQ(a.licenseType.size(), 14);
}

TEST_F(ReaderFixture, ImmigrationReadFillsThreeGroups)
{
    krd45->fillImm = [](IMMCardInfo &r) {
        const char *numbers[] = {"A1", "S2", "B3"};
        for (int g = 0; g < 3; ++g) {
            Set(r.Group[g].Number, numbers[g]);
            // All three groups need a date, since an empty one would raise a type mismatch.
            Set(r.Group[g].ExpiryDate, "01/12/2030");
        }
    };
    ImmArgs a;
    EXPECT_EQ(a.Read(reader), 0);
    EXPECT_EQ(a.singNo.left(2), "S2");
    EXPECT_EQ(a.bruneiExpiry, QDate(2030, 12, 1));
}

// The first half reads a picture, the second repeats the call with a failing library and checks
// that both arguments keep their values.
TEST_F(ReaderFixture, PhotoCopiesTheRecordOnSuccessOnly)
{
    krd45->fillPhoto = [](PhotoImage &p) {
        p.Photo[0] = 0xFF;
        p.Photo[1] = 0xD8;
        p.Length = 4003;
    };
    QByteArray image;
    int16_t size = 0;
    Collection properties;
    EXPECT_FALSE(reader.getPhoto(image, size, properties));
    EXPECT_EQ(image.size(), 5001);
    // Index 1 holds the second picture byte, so the picture starts at the front of the copied
    // record.
    EXPECT_EQ(uint8_t(image[1]), 0xD8);
    EXPECT_EQ(size, 4003);

    krd45->photoResult = 1;
    QByteArray untouched("old");
    int16_t oldSize = 9;
    EXPECT_FALSE(reader.getPhoto(untouched, oldSize, properties));
    EXPECT_EQ(untouched, "old");
    EXPECT_EQ(oldSize, 9);
}

TEST_F(ReaderFixture, ReleasingAnOpenObjectClosesTheReader)
{
    {
        // The inner scope makes the destructor run before the list of calls is checked.
        QuendelReader r(krd45);
        r.OpenReader(15);
        krd45->closeResult = 1; // a failing close is not passed on
    }
    EXPECT_EQ(krd45->calls.back(), "Close");
    krd45->calls.clear();
    {
        QuendelReader ClosedOne(krd45);
    }
    // An object that was never opened is released without a library call.
    EXPECT_TRUE(krd45->calls.empty());
}

TEST_F(ReaderFixture, CardStatusIsPassedOnUnchanged)
{
    krd45->statusResult = -12;
    // The reader is still closed here: asking for the status neither opens it nor turns a negative
    // code into an error.
    EXPECT_EQ(reader.isCardReady(), -12);
}

} // namespace
} // namespace lectora
