#include "core/fault.h"
#include "core/profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int kBuffer = 150;

class ProfileTest : public ::testing::Test {
protected:
    QString read(const QString &section, const QString &key, const QString &def = QStringLiteral("DEF")) const
    {
        return core::ReadProfileString(path_, section, key, def, kBuffer);
    }
    bool write(const QString &section, const QString &key, const QString &value) const
    {
        return core::WriteProfileString(path_, section, key, value);
    }
    void setFile(const QByteArray &bytes) const
    {
        QFile f(path_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray file() const
    {
        QFile f(path_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
    QString path_ = dir_.filePath(QStringLiteral("calvane.ini"));
};

TEST_F(ProfileTest, MissingFileSectionOrKeyGivesTheDefault)
{
    EXPECT_EQ(read("Company", "CompanyName"), "DEF");
    setFile("[Company]\r\nCompanyName=Acme\r\n");
    EXPECT_EQ(read("Other", "CompanyName"), "DEF");
    EXPECT_EQ(read("Company", "Missing"), "DEF");
    // The default loses its trailing spaces, as the platform's read does.
    EXPECT_EQ(read("Company", "Missing", "  x  "), "  x");
}

TEST_F(ProfileTest, WriteCreatesFileAndSection)
{
    ASSERT_TRUE(write("Company", "CompanyName", "Acme Sdn Bhd"));
    EXPECT_EQ(file(), "[Company]\r\nCompanyName=Acme Sdn Bhd\r\n");
    EXPECT_EQ(read("Company", "CompanyName"), "Acme Sdn Bhd");
    // Nothing is left beside the file by the replace-by-rename.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"calvane.ini"});
}

TEST_F(ProfileTest, EmptyValueIsStoredAndReadAsEmpty)
{
    ASSERT_TRUE(write("Images Folder", "Path", ""));
    EXPECT_EQ(file(), "[Images Folder]\r\nPath=\r\n");
    EXPECT_EQ(read("Images Folder", "Path", "C:\\default"), "");
}

TEST_F(ProfileTest, ValuesAndDefaultsAreCutToTheBuffer)
{
    const QString longText(200, QLatin1Char('v'));
    ASSERT_TRUE(write("S", "K", longText));
    EXPECT_EQ(read("S", "K"), longText.left(kBuffer - 1));
    EXPECT_EQ(read("S", "Missing", longText), longText.left(kBuffer - 1));
    EXPECT_EQ(core::ReadProfileString(path_, "S", "K", "", 1), "");
    EXPECT_EQ(core::ReadProfileString(path_, "S", "K", "", 0), "");
}

TEST_F(ProfileTest, NamesMatchInAnyCaseAndUpdateInPlace)
{
    ASSERT_TRUE(write("MailServerSetting", "Valid", "No"));
    ASSERT_TRUE(write("MAILSERVERSETTING", "valid", "Yes"));
    EXPECT_EQ(file(), "[MailServerSetting]\r\nvalid=Yes\r\n");
    EXPECT_EQ(read("mailserversetting", "VALID"), "Yes");
}

TEST_F(ProfileTest, OtherLinesStayUntouched)
{
    const QByteArray before = "; site settings\n"
                              "[Company]\n"
                              "CompanyName=Acme\n"
                              "  ; keep me\n"
                              "Other = 1\n"
                              "\n"
                              "[ClockSetting]\n"
                              "Manual=Yes\n";
    setFile(before);
    ASSERT_TRUE(write("Company", "CompanyName", "Beta"));
    ASSERT_TRUE(write("Company", "Added", "2"));
    ASSERT_TRUE(write("BreakTimeDuration", "DurationMin", "5"));
    EXPECT_EQ(file(), "; site settings\n"
                      "[Company]\n"
                      "CompanyName=Beta\n"
                      "  ; keep me\n"
                      "Other = 1\n"
                      "Added=2\n"
                      "\n"
                      "[ClockSetting]\n"
                      "Manual=Yes\n"
                      "[BreakTimeDuration]\n"
                      "DurationMin=5\n");
}

TEST_F(ProfileTest, FileWithoutFinalLineBreakGetsOne)
{
    setFile("[S]\r\nA=1");
    ASSERT_TRUE(write("S", "B", "2"));
    EXPECT_EQ(file(), "[S]\r\nA=1\r\nB=2\r\n");
}

TEST_F(ProfileTest, ReadFollowsTheProfileSyntax)
{
    setFile("[Other]\r\nKey=wrong section\r\n"
            " [ Spaced ] \r\n"
            ";Key=comment\r\n"
            "NoEquals\r\n"
            "  Key  =  padded value \t\r\n"
            "Key=second duplicate\r\n"
            "Quoted=\"  kept  \"\r\n"
            "Single='x'\r\n"
            "Half=\"x\r\n"
            "Eq=a=b\r\n");
    EXPECT_EQ(read("Spaced", "Key"), "padded value");
    EXPECT_EQ(read("Spaced", "Quoted"), "  kept  ");
    EXPECT_EQ(read("Spaced", "Single"), "x");
    EXPECT_EQ(read("Spaced", "Half"), "\"x");
    EXPECT_EQ(read("Spaced", "Eq"), "a=b");
    EXPECT_EQ(read("Spaced", "NoEquals"), "DEF");
    EXPECT_EQ(read("Spaced", ";Key"), "DEF");
}

TEST_F(ProfileTest, FileIsAnsiText)
{
    ASSERT_TRUE(write("S", "K", QString::fromUtf8("Caf\u00e9 \u20ac \u4e2d")));
    EXPECT_EQ(file(), "[S]\r\nK=Caf\xe9 \x80 ?\r\n");
    EXPECT_EQ(read("S", "K"), QString::fromUtf8("Caf\u00e9 \u20ac ?"));
}

TEST_F(ProfileTest, ReadOnlyFileIsRefused)
{
    setFile("[S]\r\nK=old\r\n");
    ASSERT_TRUE(QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::ReadUser));
    EXPECT_FALSE(write("S", "K", "new"));
    EXPECT_EQ(read("S", "K"), "old");
}

TEST_F(ProfileTest, AFailedWriteLeavesTheOldFile)
{
    setFile("[S]\r\nK=old\r\n");
    int n = 1;
    for (;; ++n) {
        core::testing::FailNthFileStep fail(n);
        const bool written = write("S", "K", "new");
        if (!fail.fired()) {
            EXPECT_TRUE(written);
            break;
        }
        EXPECT_FALSE(written) << "step " << n;
        EXPECT_EQ(file(), "[S]\r\nK=old\r\n") << "step " << n;
    }
    EXPECT_GT(n, 1) << "no step of the write failed";
    EXPECT_EQ(read("S", "K"), "new");
}

TEST_F(ProfileTest, MissingFolderIsRefused)
{
    EXPECT_FALSE(core::WriteProfileString(dir_.filePath("no/such/calvane.ini"), "S", "K", "v"));
    EXPECT_FALSE(QFile::exists(dir_.filePath("no")));
}

struct BadEntry {
    const char *section;
    const char *key;
    const char *value;
};

class ProfileBadEntry : public ProfileTest, public ::testing::WithParamInterface<BadEntry> {};

// Text that would add or split lines is refused rather than written.
TEST_P(ProfileBadEntry, IsRefusedAndChangesNothing)
{
    setFile("[S]\r\nK=old\r\n");
    const BadEntry &e = GetParam();
    EXPECT_FALSE(write(QString::fromUtf8(e.section), QString::fromUtf8(e.key), QString::fromUtf8(e.value)));
    EXPECT_EQ(file(), "[S]\r\nK=old\r\n");
}

INSTANTIATE_TEST_SUITE_P(Profile, ProfileBadEntry,
                         ::testing::Values(BadEntry{"S", "K", "a\r\n[Company]\r\nCompanyName=x"},
                                           BadEntry{"S", "K", "line\nbreak"}, BadEntry{"S", "K=x", "v"},
                                           BadEntry{"S", "[K", "v"}, BadEntry{"S", ";K", "v"}, BadEntry{"S", "", "v"},
                                           BadEntry{"S]x", "K", "v"}, BadEntry{"S\n", "K", "v"},
                                           BadEntry{"", "K", "v"}));

} // namespace
