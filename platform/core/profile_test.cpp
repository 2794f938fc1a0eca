/*
 * Drives the profile reader and writer through their public functions on real files, and compares
 * both the values read back and the exact bytes left on disk. The fixture gives each test a new
 * temporary folder. That matters because what the reader keeps is shared by the whole process
 * under the file's path, so tests on one path could see each other's entries. Tests put a file
 * there as raw bytes when its starting form matters, then read or write by the profile functions.
 * Refusals are checked by their outcome, by their sentence, or by the file staying as it was.
 */
#include "platform/core/codepage.h"
#include "platform/core/fault.h"
#include "platform/core/profile.h"
#include "platform/core/testing/umask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

// Reads return at most 149 characters of this, the last place being the terminator's.
constexpr int Buffer = 150;

class ProfileTest : public ::testing::Test {
protected:
    // No test file stores "DEF", so getting it back means that nothing was found, as distinct from
    // a stored empty value.
    QString Read(const QString &section, const QString &key, const QString &def = QStringLiteral("DEF")) const
    {
        return core::ReadProfileString(path_, section, key, def, Buffer);
    }
    // Keeps only whether the write was stored. Tests that compare the refusal's sentence call the
    // core functions themselves.
    bool Write(const QString &section, const QString &key, const QString &value) const
    {
        return bool(core::WriteProfileString(path_, section, key, value));
    }
    // Replaces the whole file; the bytes are flushed when f closes at the end. A failed ASSERT
    // leaves only this function, so the calling test still goes on.
    void SetFile(const QByteArray &bytes) const
    {
        QFile f(path_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened gives the same empty bytes as an empty file.
    QByteArray FileBytes() const
    {
        QFile f(path_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Must stay declared before path_, whose initializer uses it. Its destructor removes the
    // folder with all that a test left in it.
    QTemporaryDir dir_;
    QString path_ = dir_.filePath(QStringLiteral("calvane.ini"));
};

TEST_F(ProfileTest, MissingFileSectionOrKeyGivesTheDefault)
{
    // No file exists yet at this point; the reads after SetFile cover a missing section and then a
    // missing key.
    EXPECT_EQ(Read("Company", "CompanyName"), "DEF");
    SetFile("[Company]\r\nCompanyName=Acme\r\n");
    EXPECT_EQ(Read("Other", "CompanyName"), "DEF");
    EXPECT_EQ(Read("Company", "Missing"), "DEF");
    // The default loses its trailing spaces, as the platform's read does.
    EXPECT_EQ(Read("Company", "Missing", "  x  "), "  x");
}

TEST_F(ProfileTest, WriteCreatesFileAndSection)
{
    ASSERT_TRUE(Write("Company", "CompanyName", "Acme Sdn Bhd"));
    // With no file to take a style from, new lines end in "\r\n". The section and the key both go
    // in before the empty last line, which gives the file its final line break.
    EXPECT_EQ(FileBytes(), "[Company]\r\nCompanyName=Acme Sdn Bhd\r\n");
    EXPECT_EQ(Read("Company", "CompanyName"), "Acme Sdn Bhd");
    // Nothing is left beside the file by the replace-by-rename.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"calvane.ini"});
}

TEST_F(ProfileTest, EmptyValueIsStoredAndReadAsEmpty)
{
    ASSERT_TRUE(Write("Images Folder", "Path", ""));
    EXPECT_EQ(FileBytes(), "[Images Folder]\r\nPath=\r\n");
    // "Path=" is a key that was found with an empty value, so the default must not take its place.
    EXPECT_EQ(Read("Images Folder", "Path", "C:\\default"), "");
}

TEST_F(ProfileTest, ValuesAndDefaultsAreCutToTheBuffer)
{
    const QString longText(200, QLatin1Char('v'));
    ASSERT_TRUE(Write("S", "K", longText));
    // All 200 characters are stored; only the read cuts them, to 149. A default is cut in the same
    // way.
    EXPECT_EQ(Read("S", "K"), longText.left(Buffer - 1));
    EXPECT_EQ(Read("S", "Missing", longText), longText.left(Buffer - 1));
    // A size of 1 has room for the terminator alone, and 0 has not even that: both give "".
    EXPECT_EQ(core::ReadProfileString(path_, "S", "K", "", 1), "");
    EXPECT_EQ(core::ReadProfileString(path_, "S", "K", "", 0), "");
}

TEST_F(ProfileTest, NamesMatchInAnyCaseAndUpdateInPlace)
{
    ASSERT_TRUE(Write("MailServerSetting", "Valid", "No"));
    ASSERT_TRUE(Write("MAILSERVERSETTING", "valid", "Yes"));
    // The section line keeps its first spelling, while the key's line is replaced whole and so
    // takes the spelling of the second write.
    EXPECT_EQ(FileBytes(), "[MailServerSetting]\r\nvalid=Yes\r\n");
    EXPECT_EQ(Read("mailserversetting", "VALID"), "Yes");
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
    SetFile(before);
    ASSERT_TRUE(Write("Company", "CompanyName", "Beta"));
    ASSERT_TRUE(Write("Company", "Added", "2"));
    ASSERT_TRUE(Write("BreakTimeDuration", "DurationMin", "5"));
    // "Added" follows the section's last line that is not blank, "Other = 1", and so stands before
    // the empty line rather than after it. The new section goes to the end. New lines end in '\n'
    // alone because the file has no "\r\n".
    EXPECT_EQ(FileBytes(), "; site settings\n"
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
    // "A=1" has no line end. The writer completes that line first; otherwise the added key would
    // have no line of its own.
    SetFile("[S]\r\nA=1");
    ASSERT_TRUE(Write("S", "B", "2"));
    EXPECT_EQ(FileBytes(), "[S]\r\nA=1\r\nB=2\r\n");
}

TEST_F(ProfileTest, ReadFollowsTheProfileSyntax)
{
    SetFile("[Other]\r\nKey=wrong section\r\n"
            " [ Spaced ] \r\n"
            ";Key=comment\r\n"
            "NoEquals\r\n"
            "  Key  =  padded value \t\r\n"
            "Key=second duplicate\r\n"
            "Quoted=\"  kept  \"\r\n"
            "Single='x'\r\n"
            "Half=\"x\r\n"
            "Eq=a=b\r\n");
    // The same key in another section, the commented one and the later duplicate must all lose to
    // this one, whose blanks are trimmed on both sides of the '='.
    EXPECT_EQ(Read("Spaced", "Key"), "padded value");
    // Blanks are trimmed before the quotes come off, so those inside the quotes survive.
    EXPECT_EQ(Read("Spaced", "Quoted"), "  kept  ");
    EXPECT_EQ(Read("Spaced", "Single"), "x");
    // A quote without its partner at the other end is part of the value.
    EXPECT_EQ(Read("Spaced", "Half"), "\"x");
    // Only the first '=' divides key from value.
    EXPECT_EQ(Read("Spaced", "Eq"), "a=b");
    EXPECT_EQ(Read("Spaced", "NoEquals"), "DEF");
    // A line starting with ';' is never a key, even when asked for by its full name.
    EXPECT_EQ(Read("Spaced", ";Key"), "DEF");
}

TEST_F(ProfileTest, FileIsAnsiText)
{
    ASSERT_TRUE(Write("S", "K", QString::fromUtf8("Caf\u00e9 \u20ac ?")));
    // Windows-1252 holds each of these letters in one byte. The '?' here is a real one and must
    // pass, since only letters outside the code page are refused.
    EXPECT_EQ(FileBytes(), "[S]\r\nK=Caf\xe9 \x80 ?\r\n");
    EXPECT_EQ(Read("S", "K"), QString::fromUtf8("Caf\u00e9 \u20ac ?"));
}

TEST_F(ProfileTest, ReadOnlyFileIsRefused)
{
    SetFile("[S]\r\nK=old\r\n");
    // Leaves the owner no write permission. The writer looks at that mode bit itself, because
    // replacing a file by rename does not need the file to be writable; so the refusal holds for
    // root too.
    ASSERT_TRUE(QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::ReadUser));
    EXPECT_FALSE(Write("S", "K", "new"));
    EXPECT_EQ(Read("S", "K"), "old");
}

TEST_F(ProfileTest, AFailedWriteLeavesTheOldFile)
{
    SetFile("[S]\r\nK=old\r\n");
    int n = 1;
    // Fails the first file step of a write, then the second, and so on, until n is past the last
    // step and nothing fires. If a write took four steps, n from 1 to 4 would each fail and 5
    // would succeed and end the loop.
    for (;; ++n) {
        core::testing::FailNthFileStep fail(n);
        const bool written = Write("S", "K", "new");
        if (!fail.Fired()) {
            EXPECT_TRUE(written);
            break;
        }
        EXPECT_FALSE(written) << "step " << n;
        // The old bytes must be whole after each failure, which also gives the next pass the same
        // start.
        EXPECT_EQ(FileBytes(), "[S]\r\nK=old\r\n") << "step " << n;
    }
    // Without this the test would pass even if no failure had ever been put in.
    EXPECT_GT(n, 1) << "no step of the write failed";
    EXPECT_EQ(Read("S", "K"), "new");
}

TEST_F(ProfileTest, MissingFolderIsRefused)
{
    EXPECT_EQ(core::WriteProfileString(dir_.filePath("no/such/calvane.ini"), "S", "K", "v").refusal,
              "The folder \"" + dir_.filePath("no/such") + "\" of the settings file does not exist.");
    // The writer creates files, not folders: not even the first missing level may appear.
    EXPECT_FALSE(QFile::exists(dir_.filePath("no")));
}

// The texts are UTF-8 and are converted when the test uses them.
struct BadEntry {
    const char *section;
    const char *key;
    const char *value;
};

class ProfileBadEntry : public ProfileTest, public ::testing::WithParamInterface<BadEntry> {};

// Text that would add or split lines, or a letter the file's code page
// lacks (it would read back as '?'), is refused rather than written.
TEST_P(ProfileBadEntry, IsRefusedAndChangesNothing)
{
    // Section S and key K exist already, so an entry wrongly accepted for them would show as a
    // changed line.
    SetFile("[S]\r\nK=old\r\n");
    const BadEntry &e = GetParam();
    EXPECT_FALSE(Write(QString::fromUtf8(e.section), QString::fromUtf8(e.key), QString::fromUtf8(e.value)));
    EXPECT_EQ(FileBytes(), "[S]\r\nK=old\r\n");
}

// Written out, these would be read as something else: "K=x" as key K with value "x=v", "[K" as a
// section, ";K" as a comment, and "[S]x]" as section S. The first value would add a section of its
// own. The last four hold letters that Windows-1252 lacks.
INSTANTIATE_TEST_SUITE_P(Profile, ProfileBadEntry,
                         ::testing::Values(BadEntry{"S", "K", "a\r\n[Company]\r\nCompanyName=x"},
                                           BadEntry{"S", "K", "line\nbreak"}, BadEntry{"S", "K=x", "v"},
                                           BadEntry{"S", "[K", "v"}, BadEntry{"S", ";K", "v"}, BadEntry{"S", "", "v"},
                                           BadEntry{"S]x", "K", "v"}, BadEntry{"S\n", "K", "v"}, BadEntry{"", "K", "v"},
                                           BadEntry{"S", "K", "/srv/Łódź/images"}, BadEntry{"S", "Kł", "v"},
                                           BadEntry{"Sł", "K", "v"}, BadEntry{"S", "K", "李氏贸易"}));

// What is not a settings file is read only as far as one may go, and never
// rewritten: a link to an endless device, a pipe nobody writes to, a file
// past the largest size.
TEST_F(ProfileTest, WhatIsNoSettingsFileReadsAsMissingAndIsNotWritten)
{
    const QByteArray entry = "[S]\r\nK=v\r\n";
    QByteArray largest = entry;
    // Pads the 10 bytes of the entry with one long comment line to exactly 1048576 bytes, the
    // largest size still read.
    largest.append((1 << 20) - entry.size(), ';');
    const struct {
        const char *name;
        std::function<void()> make;
        // What the read must give; "DEF" also marks the cases whose write must be refused.
        QString read;
    } cases[] = {
        {"link to an endless device", [&] { ASSERT_TRUE(QFile::link("/dev/zero", path_)); }, "DEF"},
        {"pipe without a writer", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path_).constData(), 0600), 0); }, "DEF"},
        {"one byte past the largest file", [&] { SetFile(largest + '\n'); }, "DEF"},
        {"the largest file", [&] { SetFile(largest); }, "v"},
    };
    for (const auto &c : cases) {
        // The pipe and the link cannot be made where something already stands, and SetFile would
        // write through a link left there. Removing a link leaves its target alone.
        QFile::remove(path_);
        c.make();
        EXPECT_EQ(Read("S", "K"), c.read) << c.name;
        if (c.read == "DEF") {
            EXPECT_FALSE(Write("S", "K", "w")) << c.name;
        }
    }
    // Reads what the last case left, so the largest file must stay last in the list.
    EXPECT_EQ(FileBytes(), largest);
}

// A refused write says why, naming what is at the file's place, the letter
// the code page lacks or the line break, so that a window can pass it on.
TEST_F(ProfileTest, ARefusalSaysWhy)
{
    const QString path = path_;
    // The last three cases make nothing, since entries are checked before the file is looked at.
    const struct {
        const char *name;
        std::function<void()> make;
        core::ProfileEntry entry;
        QString refusal;
    } cases[] = {
        {"folder",
         [&] { ASSERT_TRUE(QDir().mkdir(path)); },
         {"S", "K", "v"},
         "The settings file \"" + path + "\" is a folder, not a file."},
        {"pipe",
         [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         {"S", "K", "v"},
         "The settings file \"" + path + "\" is a device or a pipe, not a file."},
        {"file too large",
         [&] { SetFile(QByteArray((1 << 20) + 1, ';')); },
         {"S", "K", "v"},
         "The settings file \"" + path + "\" is larger than 1048576 bytes."},
        {"read-only file",
         [&] {
             SetFile("[S]\r\n");
             ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
         },
         {"S", "K", "v"},
         "The settings file \"" + path + "\" is read-only."},
        {"letter outside the code page", [] {}, {"S", "K", "李氏贸易"}, core::NotInAnsiMessage("李")},
        {"line break", [] {}, {"S", "Path", "a\nb"}, "The value of Path cannot be stored: it holds a line break."},
        {"bad key", [] {}, {"S", "K=x", "v"}, "\"S\" / \"K=x\" cannot name a setting."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const core::ProfileWrite written = core::WriteProfileStrings(path, {c.entry});
        EXPECT_EQ(written.refusal, c.refusal);
        EXPECT_FALSE(written);
        // Clears the place for the next case: remove takes a file or a pipe, rmdir a folder, and
        // the one that does not apply simply fails.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::remove(path);
        QDir().rmdir(path);
    }
}

// A window's settings go in one write: all of them, or none when one is
// refused.
TEST_F(ProfileTest, SeveralEntriesAreStoredAllOrNone)
{
    SetFile("[S]\r\nK=old\r\n");
    // Only the third entry is bad. Every entry is checked before the first is placed, so the two
    // good ones must not reach the file either.
    const core::ProfileWrite refused = core::WriteProfileStrings(
        path_, {{"S", "K", "new"}, {"T", "A", "1"}, {"T", "B", "Łódź"}});
    EXPECT_EQ(refused.refusal, core::NotInAnsiMessage("Ł"));
    EXPECT_EQ(FileBytes(), "[S]\r\nK=old\r\n");

    ASSERT_TRUE(core::WriteProfileStrings(path_, {{"S", "K", "new"}, {"T", "A", "1"}, {"T", "B", "2"}}));
    // A creates section T, and B then finds it, because each entry is placed in the lines as the
    // one before left them.
    EXPECT_EQ(FileBytes(), "[S]\r\nK=new\r\n[T]\r\nA=1\r\nB=2\r\n");
}

// Reads reuse what they read while the file stays as it was, once it had
// been left alone for a while (so the files are left alone here first);
// every way of changing it is seen at the next read.
TEST_F(ProfileTest, AChangedFileIsReadAgain)
{
    // Uses EXPECT because ASSERT cannot stand in a function that returns a value.
    const auto times = [](const QString &file) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        return st;
    };
    // Puts back the access and modification times only. The inode's change time cannot be set, and
    // moves on with this very call.
    const auto setTimes = [](const QString &file, const struct stat &st) {
        const timespec put[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), put, 0), 0);
    };
    const auto overwrite = [](const QString &file, const QByteArray &bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const struct {
        const char *name;
        std::function<void(const QString &)> change;
    } cases[] = {
        {"written in place, its times put back",
         [&](const QString &file) {
             // "old" and "new" are equally long, so inode, size and modification time all match
             // again; only the inode's change time tells the two apart.
             const struct stat before = times(file);
             overwrite(file, "[S]\r\nK=new\r\n");
             setTimes(file, before);
         }},
        {"replaced by another file of the same size and times",
         [&](const QString &file) {
             // Both files exist together until the rename, so their inodes differ although size
             // and modification time agree.
             const QString other = file + ".other";
             overwrite(other, "[S]\r\nK=new\r\n");
             setTimes(other, times(file));
             ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()), 0);
         }},
        {"written by the profile writer",
         [](const QString &file) { ASSERT_TRUE(core::WriteProfileString(file, "S", "K", "new")); }},
    };
    // Gives each case its own file, numbered by its place in the array. It must be passed the
    // array's own element: the address of a copy would give a meaningless number.
    const auto fileOf = [&](const auto &c) { return dir_.filePath(QString::number(&c - cases) + ".ini"); };
    for (const auto &c : cases)
        overwrite(fileOf(c), "[S]\r\nK=old\r\n");
    // Just over the two seconds a file must be left alone before its entry is reused. Without the
    // wait each read would load the file again, and the test would pass without trying the reuse.
    // One wait serves all the files.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    for (const auto &c : cases) {
        const QString file = fileOf(c);
        EXPECT_EQ(core::ReadProfileString(file, "S", "K", "", Buffer), "old") << c.name;
        EXPECT_EQ(core::ReadProfileString(file, "s", "k", "", Buffer), "old") << c.name; // now from what was read
        c.change(file);
        EXPECT_EQ(core::ReadProfileString(file, "S", "K", "", Buffer), "new") << c.name;
    }
}

TEST_F(ProfileTest, TheFileIsPrivateWhateverTheUmask)
{
    // With a umask of 0 nothing is masked off, so the mode 0600 must come from the writer itself.
    const core::testing::ScopedUmask open(0);
    ASSERT_TRUE(Write("Company", "CompanyName", "Acme"));
    EXPECT_EQ(core::testing::ModeOf(path_), 0600);
    ASSERT_EQ(::chmod(QFile::encodeName(path_).constData(), 0664), 0);
    ASSERT_TRUE(Write("Company", "CompanyName", "Acme Sdn Bhd"));
    // From 0664 the owner's and the group's bits stay, and only the read bit for others goes.
    EXPECT_EQ(core::testing::ModeOf(path_), 0660);
}

} // namespace
