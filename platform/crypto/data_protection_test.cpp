/*
 * Checks crypto::ProtectText and UnprotectText against real key files in a temporary folder. The
 * fixture points CALVANE_MACHINE_KEY at a path where nothing exists yet, so the first protect call
 * makes the key and later calls read it. A derived fixture plants a ready key file instead and
 * varies its mode and owner. Failures are judged by the number of the core::RuntimeError raised,
 * with 0 standing for none.
 */
#include "platform/crypto/data_protection.h"

#include "platform/core/program_folder.h"
#include "platform/core/runtime_error.h"
#include "platform/core/testing/env_var.h"
#include "platform/core/testing/umask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using core::testing::EnvVar;
using core::testing::ModeOf;
using core::testing::ScopedUmask;

class DataProtection : public ::testing::Test {
protected:
    QString KeyPath() const { return dir_.filePath(QStringLiteral("keys/machine.key")); }

    // Gives 0 when nothing is raised, and checks on the way that the message does not reveal the
    // protected text.
    long ErrorOf(const QString &stored) const
    {
        try {
            crypto::UnprotectText(stored);
        } catch (const core::RuntimeError &e) {
            EXPECT_FALSE(e.Description().contains(QLatin1String("mail-secret")));
            return e.Number();
        }
        return 0;
    }

    // Must stand before key_: members are initialised in this order, and key_ calls KeyPath(),
    // which reads dir_.
    QTemporaryDir dir_;
    EnvVar key_{"CALVANE_MACHINE_KEY", QFile::encodeName(KeyPath())};
};

TEST_F(DataProtection, RoundTripWithTag)
{
    for (const QString &text : {QStringLiteral("mail-secret"), QString(), QString::fromUtf8("p\u00e4ss \u4e2d")}) {
        const QString stored = crypto::ProtectText(text);
        EXPECT_TRUE(crypto::IsProtected(stored));
        EXPECT_TRUE(stored.startsWith(QLatin1String("dp1:")));
        EXPECT_FALSE(stored.contains(text) && !text.isEmpty());
        EXPECT_EQ(crypto::UnprotectText(stored), text);
    }
    EXPECT_NE(crypto::ProtectText(QStringLiteral("same")), crypto::ProtectText(QStringLiteral("same")));
}

// 146 bytes take 4 + 4 * ceil(186 / 3) = 252 characters; 147 would take 256 and no longer fit.
TEST_F(DataProtection, FitsTheStoredColumn) { EXPECT_LE(crypto::ProtectText(QString(146, u'x')).size(), 255); }

TEST_F(DataProtection, PlainValuesReadUnchanged)
{
    // Near misses of the tag: no colon, wrong case, a space in front.
    for (const char *plain : {"mail-secret", "", "dp1", "DP1:abc", " dp1:x"}) {
        EXPECT_FALSE(crypto::IsProtected(QString::fromUtf8(plain)));
        EXPECT_EQ(crypto::UnprotectText(QString::fromUtf8(plain)), QString::fromUtf8(plain));
    }
    // Reading plain text needs no key.
    EXPECT_FALSE(QFile::exists(KeyPath()));
}

TEST_F(DataProtection, KeyFileIsMadeForOwnerAndGroupWhateverTheUmask)
{
    // Mask 077 alone would cut 0640 down to 0600; mask 0 takes nothing away, so a file made too
    // wide would show.
    for (const mode_t mask : {mode_t(077), mode_t(0)}) {
        QFile::remove(KeyPath());
        const ScopedUmask umask(mask);
        crypto::ProtectText(QStringLiteral("x"));
        EXPECT_EQ(ModeOf(KeyPath()), 0640) << "umask " << mask;
        EXPECT_EQ(QFileInfo(KeyPath()).size(), 32);
        EXPECT_EQ(QDir(dir_.filePath("keys")).entryList(QDir::Files | QDir::Hidden), QStringList{"machine.key"});
    }
    // The folder dates from the first pass, where umask 077 would have left it at 0700 without the
    // chmod.
    EXPECT_EQ(ModeOf(dir_.filePath("keys")), 0750);
}

TEST_F(DataProtection, DefaultKeyIsBesideTheProgramSettings)
{
    // An empty variable counts as unset, so the key path falls back to the program folder.
    const EnvVar noKey("CALVANE_MACHINE_KEY", QByteArray());
    struct ProgramFolder {
        explicit ProgramFolder(const QString &folder) { core::SetProgramFolder(folder); }
        ~ProgramFolder() { core::SetProgramFolder(QString()); }
    };
    QString stored;
    {
        const ProgramFolder folder(dir_.path());
        stored = crypto::ProtectText(QStringLiteral("x"));
    }
    EXPECT_EQ(ModeOf(dir_.filePath("calvane.key")), 0640);
    // The program folder is reset by now; naming the file directly proves that the value was made
    // under the key in it.
    const EnvVar SameKey("CALVANE_MACHINE_KEY", QFile::encodeName(dir_.filePath("calvane.key")));
    EXPECT_EQ(crypto::UnprotectText(stored), "x");
}

// A key file as another tool or user may have left it: 32 bytes, a mode and
// an owner.
class UnsafeKeyFile : public DataProtection {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir_.path()).mkdir("keys"));
        QFile f(KeyPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(32, 'k'));
    }
    // The number ProtectText raises; the file must be as it was.
    long ErrorWith(int mode, uid_t owner)
    {
        const QByteArray path = QFile::encodeName(KeyPath());
        EXPECT_EQ(::chmod(path.constData(), mode_t(mode)), 0);
        // gid_t(-1) keeps the group. Giving a file to its present owner needs no root, so the mode
        // tests run as any user.
        EXPECT_EQ(::chown(path.constData(), owner, gid_t(-1)), 0);
        long number = 0;
        try {
            crypto::ProtectText(QStringLiteral("mail-secret"));
        } catch (const core::RuntimeError &e) {
            number = e.Number();
            EXPECT_TRUE(e.Description().contains(KeyPath())) << e.Description().toStdString();
        }
        EXPECT_EQ(ModeOf(KeyPath()), mode);
        QFile f(KeyPath());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray(32, 'k'));
        return number;
    }
};

TEST_F(UnsafeKeyFile, WritableByOthersOrReadableByAllIsRefusedAndKept)
{
    for (const int mode : {0660, 0620, 0602, 0644, 0604, 0666})
        EXPECT_EQ(ErrorWith(mode, ::geteuid()), core::errors::PathFileAccess) << std::oct << mode;
    // The key is opened for reading only, so a file that even its owner cannot write is accepted.
    for (const int mode : {0600, 0640, 0400, 0440})
        EXPECT_EQ(ErrorWith(mode, ::geteuid()), 0) << std::oct << mode;
}

TEST_F(UnsafeKeyFile, OwnedByAnotherUserIsRefusedAndKept)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving the key to another user needs root";
    // Root can open the file whoever owns it, so the refusal comes from the owner check, not from
    // a failed open.
    EXPECT_EQ(ErrorWith(0640, 65534), core::errors::PathFileAccess);
    EXPECT_EQ(ErrorWith(0640, 0), 0);
}

TEST_F(DataProtection, AnotherMachinesKeyRaises)
{
    const QString stored = crypto::ProtectText(QStringLiteral("mail-secret"));
    // Nothing exists at this path yet, so the read makes a fresh random key there, which cannot
    // authenticate the value.
    const EnvVar other("CALVANE_MACHINE_KEY", QFile::encodeName(dir_.filePath("other.key")));
    EXPECT_EQ(ErrorOf(stored), core::errors::BadData);
}

TEST_F(DataProtection, DamagedValuesRaise)
{
    QString stored = crypto::ProtectText(QStringLiteral("mail-secret"));
    // The 11 bytes of text give 51 bytes in all, 68 base64 characters without padding, so this
    // character carries data bits only. Cutting 4 characters below drops 3 whole bytes and leaves
    // valid base64, and "AAAA" is just 3 bytes, fewer than nonce and tag need.
    const qsizetype at = stored.size() - 5;
    QString flipped = stored;
    flipped[at] = stored[at] == u'A' ? u'B' : u'A';
    for (const QString &bad : {flipped, stored.left(stored.size() - 4), QStringLiteral("dp1:"),
                               QStringLiteral("dp1:AAAA"), QStringLiteral("dp1:!!not base64!!")})
        EXPECT_EQ(ErrorOf(bad), core::errors::BadData) << bad.toStdString();
}

TEST_F(DataProtection, DamagedKeyFileRaisesAndIsKept)
{
    ASSERT_TRUE(QDir(dir_.path()).mkdir("keys"));
    QFile f(KeyPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("short");
    f.close();
    // Without this a common umask would leave the file readable by all, and it would be refused
    // with PathFileAccess before its length is looked at.
    ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    try {
        crypto::ProtectText(QStringLiteral("x"));
        ADD_FAILURE() << "no error raised";
    } catch (const core::RuntimeError &e) {
        EXPECT_EQ(e.Number(), core::errors::BadData);
    }
    EXPECT_EQ(QFileInfo(KeyPath()).size(), 5);
}

TEST_F(DataProtection, KeyThatCannotBeMadeRaises)
{
    // /dev/null is not a folder, so opening the key fails with ENOTDIR, even for root. MachineKey
    // makes a key only on ENOENT and raises at once here.
    const EnvVar bad("CALVANE_MACHINE_KEY", "/dev/null/machine.key");
    try {
        crypto::ProtectText(QStringLiteral("x"));
        ADD_FAILURE() << "no error raised";
    } catch (const core::RuntimeError &e) {
        EXPECT_EQ(e.Number(), core::errors::PathFileAccess);
    }
}

} // namespace
