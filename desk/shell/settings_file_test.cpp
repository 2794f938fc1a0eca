/*
 * Checks how settings are read from and written to ini files, and how one setting chooses the
 * employee tracking window. ReadIniValue uses its last argument both ways: it brings the default
 * in and carries the result out, while the return value tells only whether the read worked. The
 * tests therefore preset that argument and look at both.
 */
#include "desk/common/break_settings.h"
#include "desk/common/settings_file.h"
#include "desk/shell/frm_company.h"
#include "desk/testing/desk_test.h"

#include <QFile>

namespace desk::testing {
namespace {

using SettingsFileTest = DeskTest;

TEST_F(SettingsFileTest, MissingFileGivesTheDefault)
{
    QString value = QStringLiteral("default");
    // A missing file is no failure: the call returns true and the default comes through.
    EXPECT_TRUE(ReadIniValue(QStringLiteral("Images Folder"), QStringLiteral("Path"), value));
    EXPECT_EQ(value, QStringLiteral("default"));
    EXPECT_EQ(GetCompanyName(), QString());
}

TEST_F(SettingsFileTest, ValuesAreCutToTheBuffer)
{
    const QString longValue(200, QLatin1Char('x'));
    ASSERT_TRUE(WriteIniValue(QStringLiteral("Company"), QStringLiteral("CompanyName"), longValue));
    QString value;
    ASSERT_TRUE(ReadIniValue(QStringLiteral("Company"), QStringLiteral("CompanyName"), value));
    // Of the 200 characters written, the first 149 are read back.
    EXPECT_EQ(value, longValue.left(149));

    // The default passes through the same limit: an unknown key gives back the 200 character
    // default cut to 149.
    QString missing = longValue;
    ASSERT_TRUE(ReadIniValue(QStringLiteral("Company"), QStringLiteral("Nothing"), missing));
    EXPECT_EQ(missing, longValue.left(149));
}

// A key that is present but empty wins over the default. The section and key are asked for in
// other letter case than they were written, so the match must ignore case.
TEST_F(SettingsFileTest, AnEmptyValueReadsEmptyWhateverTheDefault)
{
    ASSERT_TRUE(WriteIniValue(QStringLiteral("Images Folder"), QStringLiteral("Path"), QString()));
    QString value = QStringLiteral("default");
    ASSERT_TRUE(ReadIniValue(QStringLiteral("images folder"), QStringLiteral("PATH"), value));
    EXPECT_EQ(value, QString());
}

TEST_F(SettingsFileTest, ARefusedWriteReportsFailureAndChangesNothing)
{
    ASSERT_TRUE(WriteIniValue(QStringLiteral("Images Folder"), QStringLiteral("Path"), QStringLiteral("/srv/photos")));
    // Each case must be refused for its own reason. A line break in the value would start a new
    // [Company] section in the file, and a bracket in the section name would end the header early.
    const struct {
        const char *name;
        const char *section;
        const char *value;
        bool readOnlyFile;
    } cases[] = {
        {"read-only file", "Images Folder", "/srv/other", true},
        {"value with a line break", "Images Folder", "/srv/other\n[Company]", false},
        {"section with a bracket", "Images] Folder", "/srv/other", false},
    };
    for (const auto &c : cases) {
        // Set afresh for each case; otherwise the file would still be read-only after the first
        // one, and the later writes would fail for the wrong reason.
        QFile::setPermissions(IniFilePath(), c.readOnlyFile ? QFile::ReadOwner : QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_FALSE(WriteIniValue(QLatin1String(c.section), QStringLiteral("Path"), QLatin1String(c.value))) << c.name;
        QString value;
        // Reads the original entry back in every case, to show that a refused write left the old
        // value standing.
        ASSERT_TRUE(ReadIniValue(QStringLiteral("Images Folder"), QStringLiteral("Path"), value));
        EXPECT_EQ(value, QStringLiteral("/srv/photos")) << c.name;
    }
}

TEST_F(SettingsFileTest, OtherFilesAreReadByPath)
{
    QFile clock(Folder() + QStringLiteral("/clock.ini"));
    ASSERT_TRUE(clock.open(QIODevice::WriteOnly));
    clock.write("[Comm]\nPort=COM3\n");
    clock.close();
    EXPECT_EQ(ReadIniFileValue(clock.fileName(), QStringLiteral("Comm"), QStringLiteral("Port")),
              QStringLiteral("COM3"));
    // This reader takes no default, so a missing key gives an empty string.
    EXPECT_EQ(ReadIniFileValue(clock.fileName(), QStringLiteral("Comm"), QStringLiteral("Baud")), QString());
}

struct EntryTypeCase {
    const char *name;
    const char *value; // nullptr: key missing
    const char *window;
};

class EntryTypeTest : public DeskTest, public ::testing::WithParamInterface<EntryTypeCase> {};

// Only the exact text "Yes" chooses FrmBreakTimeRegistration. Unlike section and key names, the
// value is compared with letter case, so "yes" leads to the Auto window just as "No" does.
TEST_P(EntryTypeTest, ChoosesTheTrackingWindow)
{
    // A null value skips the write, so the key is truly absent and not merely empty.
    if (GetParam().value) {
        ASSERT_TRUE(WriteIniValue(QStringLiteral("BreakTimeEntryTypeSetting"), QStringLiteral("Manual"),
                                  QLatin1String(GetParam().value)));
    }
    EXPECT_EQ(EmployeeTrackingWindow(), QLatin1String(GetParam().window));
}

INSTANTIATE_TEST_SUITE_P(Cases, EntryTypeTest,
                         ::testing::Values(EntryTypeCase{"Yes", "Yes", "FrmBreakTimeRegistration"},
                                           EntryTypeCase{"LetterCaseCounts", "yes", "FrmBreakTimeRegistrationAuto"},
                                           EntryTypeCase{"No", "No", "FrmBreakTimeRegistrationAuto"},
                                           EntryTypeCase{"Missing", nullptr, "FrmBreakTimeRegistrationAuto"}),
                         [](const auto &c) { return std::string(c.param.name); });

} // namespace
} // namespace desk::testing
