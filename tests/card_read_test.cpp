// A whole card read as the desk makes it: the reader object from the shared
// library, the client library loaded by name beside it, and the reader
// access library over the simulated reader and over a real PC/SC service.

#include "idcard/automation/include/lectora/my_lectora.h"

#include "platform/core/runtime_error.h"
#include "platform/readeraccess/qrtapi_test_support.h"
#include "platform/readeraccess/virtual_pcsc.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace lectora {
namespace {

namespace fs = std::filesystem;

// Reads the photo from the folder of the demo profile. If the file can't be opened the stream
// yields nothing and the result is empty, which the comparison in ReadWholeCard then reports,
// since it compares at least one byte.
QByteArray DemoPhoto()
{
    std::ifstream in(fs::path(qrt::test::DemoProfilePath()).parent_path() / "demo-photo.jpg", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return QByteArray::fromStdString(bytes);
}

// NULs go first, wherever they stand: trimmed() strips only whitespace, so a NUL at the end would
// shield the blanks before it. "P", two blanks and a NUL become "P".
QString Trimmed(const QString &field) { return QString(field).remove(QChar(0)).trimmed(); }

// Settings of the client library: the demo provisioning (owner-only), the
// photo file and the log in a scratch folder.
class ClientSettings {
public:
    ClientSettings()
    {
        // mkdtemp writes the folder's name over the X's in the buffer it is given, so the pattern
        // has to be a modifiable string that outlives the call. Each object gets a folder of its
        // own.
        std::string pattern = (fs::temp_directory_path() / "card-read-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        fs::copy_file(KRD45_DEMO_PROVISIONING, dir_ / "demo.provisioning");
        // The given permissions replace the whole mode, so the copy ends as 0600 whatever mode
        // copy_file carried over from the source.
        fs::permissions(dir_ / "demo.provisioning", fs::perms::owner_read | fs::perms::owner_write);
        ::setenv("KRD45_PROVISIONING", (dir_ / "demo.provisioning").c_str(), 1);
        ::setenv("KRD45_PHOTO_PATH", (dir_ / "Photo.jpg").c_str(), 1);
        ::setenv("KRD45_LOG_DIR", dir_.c_str(), 1);
    }
    // The variables belong to the whole process, so they go together with the folder: a later test
    // must not find paths into a removed one. They are unset, not put back to what they held
    // before.
    ~ClientSettings()
    {
        for (const char *name : {"KRD45_PROVISIONING", "KRD45_PHOTO_PATH", "KRD45_LOG_DIR"})
            ::unsetenv(name);
        fs::remove_all(dir_);
    }
    // A copy's destructor would remove the folder and unset the variables while the first object
    // is still in use.
    ClientSettings(const ClientSettings &) = delete;
    ClientSettings &operator=(const ClientSettings &) = delete;
    const fs::path &Dir() const { return dir_; }

private:
    fs::path dir_;
};

// The settings must be those in force, as the photo file is looked for in their folder. An ASSERT
// that fails returns from this function only; the caller goes on with its next statement.
void ReadWholeCard(const ClientSettings &settings)
{
    const std::unique_ptr<MyLectora> reader = MakeQuendelReader();
    ASSERT_TRUE(reader->isClosed());
    EXPECT_EQ(reader->OpenReader(QR_USB), "Init KRD45 Success");
    ASSERT_FALSE(reader->isClosed());
    EXPECT_EQ(reader->isCardReady(), 2);

    // Dates stand between the strings in the argument list, so an index in t is not the argument's
    // position: birth and issue are the 10th and 11th arguments and t[9] the 12th; gcExpiry is the
    // 21st and t[18] the 22nd.
    QString t[26];
    QDate birth, issue, gcExpiry;
    Collection properties;
    EXPECT_EQ(reader->getJPNData(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], birth, issue, t[9], t[10], t[11],
                                 t[12], t[13], t[14], t[15], t[16], t[17], gcExpiry, t[18], t[19], t[20], t[21], t[22],
                                 t[23], t[24], t[25], properties),
              0);
    // Fields arrive padded to a fixed width, so the raw length is checked apart from the text: the
    // name has 23 characters of 82, the number below 12 of 15.
    EXPECT_EQ(t[3].size(), 82);
    EXPECT_EQ(Trimmed(t[3]), "NURUL DEMO BINTI CONTOH");
    EXPECT_EQ(t[5].size(), 15);
    EXPECT_EQ(Trimmed(t[5]), "800513990001");
    EXPECT_EQ(Trimmed(t[6]), "P");
    EXPECT_EQ(Trimmed(t[0]), "02"); // the card's second version
    EXPECT_EQ(Trimmed(t[1]), "01a8");
    EXPECT_EQ(birth, QDate(1980, 5, 13));
    EXPECT_EQ(issue, QDate(2015, 6, 1));
    // A zero date arrives as this valid date and not as a null QDate, so isNull() doesn't tell a
    // caller that the card has none.
    EXPECT_EQ(gcExpiry, QDate(1990, 1, 1)); // zero on the card
    EXPECT_EQ(Trimmed(t[19]), "NO 1 JALAN CONTOH 2/3");
    EXPECT_EQ(Trimmed(t[22]), "040480");
    EXPECT_EQ(Trimmed(t[23]), "PETALING JAYA");
    // Compared untrimmed: an empty field keeps its width as twelve NULs, which Trimmed would turn
    // into an empty string.
    EXPECT_EQ(t[25], QString(12, QChar(0)));

    QByteArray image;
    int16_t size = 0;
    // False comes with a filled picture here, so the result is not to be read as a failure.
    EXPECT_FALSE(reader->getPhoto(image, size, properties));
    const QByteArray photo = DemoPhoto();
    // With a size of 0 both left(size) below would be empty and equal, and the comparison would
    // pass without looking at a byte.
    ASSERT_GT(size, 0);
    // The record has a fixed length and size says how much of it is the picture. Only that part is
    // compared, and only that part is in the photo file.
    EXPECT_EQ(image.size(), 5001);
    EXPECT_EQ(image.left(size), photo.left(size));
    struct stat st {};
    ASSERT_EQ(::stat((settings.Dir() / "Photo.jpg").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, size);
    // The mask drops the file type bits from st_mode; what remains must be read and write for the
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    QString j[20];
    QDate d[10];
    EXPECT_EQ(reader->getJPJData(j[0], j[1], j[2], j[3], j[4], j[5], j[6], j[7], j[8], d[0], d[1], d[2], d[3], d[4],
                                 d[5], d[6], d[7], j[9], j[10], j[11], d[8], j[12], j[13], d[9], j[14], j[15],
                                 properties),
              0);
    EXPECT_EQ(Trimmed(j[3]), "PDLCDLPSV");
    EXPECT_EQ(d[0], QDate(2010, 1, 1));
    EXPECT_EQ(d[3], QDate(2031, 1, 1));
    EXPECT_EQ(d[8], QDate(2020, 1, 15));

    QString passport, passportType, sing, singType, brunei, bruneiType;
    QDate passportExpiry, singExpiry, bruneiExpiry;
    EXPECT_EQ(reader->getImmigrationData(passport, passportType, passportExpiry, sing, singType, singExpiry, brunei,
                                         bruneiType, bruneiExpiry, properties),
              0);
    EXPECT_EQ(Trimmed(passport), "A00000001");
    EXPECT_EQ(passportExpiry, QDate(2030, 1, 31));

    reader->CloseReader();
    EXPECT_TRUE(reader->isClosed());
}

TEST(CardRead, SimulatedReader)
{
    ClientSettings settings;
    const qrt::test::ScopedConfig config("[port.15]\nbackend = simulated\nprofile = " + qrt::test::DemoProfilePath() +
                                         "\n");
    ReadWholeCard(settings);
    // A second object on the same process reads again from handle 0.
    ReadWholeCard(settings);
}

// A real PC/SC service with the virtual card, for one test.
class CardReadOverPcsc : public testing::Test {
protected:
    void SetUp() override
    {
        // Created before the skip: googletest runs TearDown even after a skipped SetUp, and
        // TearDown uses service_.
        service_ = std::make_unique<qrt::test::VirtualPcsc>(CALVANE_VCARD);
        if (!service_->SkipReason().empty())
            GTEST_SKIP() << service_->SkipReason();
        ASSERT_TRUE(service_->Ready()) << "see the logs in " << service_->LogFolder();
    }
    // The body has ended by now, so HasFailure() covers it and SetUp alike.
    void TearDown() override { service_->KeepLogs(HasFailure()); }

    std::unique_ptr<qrt::test::VirtualPcsc> service_;
    ClientSettings settings_;
};

TEST_F(CardReadOverPcsc, ReadsTheWholeCard)
{
    const qrt::test::ScopedConfig config(
        "[port.15]\nbackend = pcsc\ncard_reader = Virtual PCD 00 00\nsam_reader = 1\n");
    ReadWholeCard(settings_);
}

// A PC/SC service that hangs, at the open and in the middle of a read: the
// desk gets its failure within a few answer timeouts and reads the card
// once the service answers again.
TEST_F(CardReadOverPcsc, AServiceThatHangsFailsTheReadWithinTheAnswerTimeout)
{
    const qrt::test::ScopedConfig config(
        "[port.15]\nbackend = pcsc\ncard_reader = Virtual PCD 00 00\nsam_reader = 1\nanswer_timeout = 1\n");
    // Times one step on the steady clock, which changes of the system time don't touch. An
    // exception would leave before the time is taken, so a step that is expected to throw catches
    // inside its own lambda.
    const auto within = [](auto step) {
        const auto start = std::chrono::steady_clock::now();
        step();
        return std::chrono::steady_clock::now() - start;
    };
    {
        const std::unique_ptr<MyLectora> reader = MakeQuendelReader();
        // Silenced only after the reader object exists, so that the open alone meets the hanging
        // service. It resumes before the block ends, so the object is destroyed with the service
        // answering.
        service_->Silence();
        QString opened;
        EXPECT_LT(within([&] { opened = reader->OpenReader(QR_USB); }), std::chrono::seconds(5));
        service_->Resume();
        EXPECT_EQ(opened, "Init KRD45 Failed");
    }
    {
        const std::unique_ptr<MyLectora> reader = MakeQuendelReader();
        ASSERT_EQ(reader->OpenReader(QR_USB), "Init KRD45 Success");
        service_->Silence();
        QString t[26];
        QDate birth, issue, gcExpiry;
        Collection properties;
        const auto read = [&] {
            reader->getJPNData(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], birth, issue, t[9], t[10], t[11],
                               t[12], t[13], t[14], t[15], t[16], t[17], gcExpiry, t[18], t[19], t[20], t[21], t[22],
                               t[23], t[24], t[25], properties);
        };
        EXPECT_LT(within([&] { EXPECT_THROW(read(), core::RuntimeError); }), std::chrono::seconds(5));
        // A failed read hands over no part of the card: the number is still as empty as it was
        // declared.
        EXPECT_TRUE(t[5].isEmpty());
        // Closing is timed while the service still hangs, since the desk closes the reader after a
        // failure too.
        EXPECT_LT(within([&] { reader->CloseReader(); }), std::chrono::seconds(5));
        service_->Resume();
    }
    // A new reader object in the same process reads the whole card, so neither failure left
    // anything behind that stands in its way.
    ReadWholeCard(settings_);
}

// The exception is thrown in the shared library and caught here by its type, so both sides must
// agree on core::RuntimeError; otherwise the handler would not match and the test would fail with
// an unexpected exception.
TEST(CardRead, ErrorsReachTheCallerAcrossTheLibrary)
{
    const std::unique_ptr<MyLectora> reader = MakeQuendelReader();
    try {
        reader->OpenReader(-1);
        FAIL() << "no error";
    } catch (const core::RuntimeError &e) {
        EXPECT_EQ(e.Number(), 10006);
    }
}

} // namespace
} // namespace lectora
