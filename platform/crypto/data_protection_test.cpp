#include "crypto/data_protection.h"

#include "core/runtime_error.h"
#include "core/testing/env_var.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using core::testing::EnvVar;

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

class DataProtection : public ::testing::Test {
protected:
    QString keyPath() const { return dir_.filePath(QStringLiteral("keys/machine.key")); }

    long errorOf(const QString &stored) const
    {
        try {
            crypto::UnprotectText(stored);
        } catch (const core::RuntimeError &e) {
            EXPECT_FALSE(e.description().contains(QLatin1String("mail-secret")));
            return e.number();
        }
        return 0;
    }

    QTemporaryDir dir_;
    EnvVar key_{"CALVANE_MACHINE_KEY", QFile::encodeName(keyPath())};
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

TEST_F(DataProtection, FitsTheStoredColumn)
{
    EXPECT_LE(crypto::ProtectText(QString(146, u'x')).size(), 255);
}

TEST_F(DataProtection, PlainValuesReadUnchanged)
{
    for (const char *plain : {"mail-secret", "", "dp1", "DP1:abc", " dp1:x"}) {
        EXPECT_FALSE(crypto::IsProtected(QString::fromUtf8(plain)));
        EXPECT_EQ(crypto::UnprotectText(QString::fromUtf8(plain)), QString::fromUtf8(plain));
    }
    // Reading plain text needs no key.
    EXPECT_FALSE(QFile::exists(keyPath()));
}

TEST_F(DataProtection, KeyFileIsMadePrivateOnFirstUse)
{
    crypto::ProtectText(QStringLiteral("x"));
    EXPECT_EQ(modeOf(keyPath()), mode_t(0600));
    EXPECT_EQ(modeOf(dir_.filePath("keys")), mode_t(0700));
    EXPECT_EQ(QFileInfo(keyPath()).size(), 32);
    EXPECT_EQ(QDir(dir_.filePath("keys")).entryList(QDir::Files | QDir::Hidden), QStringList{"machine.key"});
}

TEST_F(DataProtection, DefaultKeyPathIsInTheUserConfigFolder)
{
    const EnvVar noKey("CALVANE_MACHINE_KEY", QByteArray());
    const EnvVar config("XDG_CONFIG_HOME", QFile::encodeName(dir_.path()));
    const QString stored = crypto::ProtectText(QStringLiteral("x"));
    EXPECT_EQ(modeOf(dir_.filePath("calvane/machine.key")), mode_t(0600));
    EXPECT_EQ(modeOf(dir_.filePath("calvane")), mode_t(0700));
    EXPECT_EQ(crypto::UnprotectText(stored), "x");
}

TEST_F(DataProtection, AnotherMachinesKeyRaises)
{
    const QString stored = crypto::ProtectText(QStringLiteral("mail-secret"));
    const EnvVar other("CALVANE_MACHINE_KEY", QFile::encodeName(dir_.filePath("other.key")));
    EXPECT_EQ(errorOf(stored), core::errors::BadData);
}

TEST_F(DataProtection, DamagedValuesRaise)
{
    QString stored = crypto::ProtectText(QStringLiteral("mail-secret"));
    const qsizetype at = stored.size() - 5;
    QString flipped = stored;
    flipped[at] = stored[at] == u'A' ? u'B' : u'A';
    for (const QString &bad : {flipped, stored.left(stored.size() - 4), QStringLiteral("dp1:"),
                               QStringLiteral("dp1:AAAA"), QStringLiteral("dp1:!!not base64!!")})
        EXPECT_EQ(errorOf(bad), core::errors::BadData) << bad.toStdString();
}

TEST_F(DataProtection, DamagedKeyFileRaisesAndIsKept)
{
    ASSERT_TRUE(QDir(dir_.path()).mkdir("keys"));
    QFile f(keyPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("short");
    f.close();
    try {
        crypto::ProtectText(QStringLiteral("x"));
        ADD_FAILURE() << "no error raised";
    } catch (const core::RuntimeError &e) {
        EXPECT_EQ(e.number(), core::errors::BadData);
    }
    EXPECT_EQ(QFileInfo(keyPath()).size(), 5);
}

TEST_F(DataProtection, KeyThatCannotBeMadeRaises)
{
    const EnvVar bad("CALVANE_MACHINE_KEY", "/dev/null/machine.key");
    try {
        crypto::ProtectText(QStringLiteral("x"));
        ADD_FAILURE() << "no error raised";
    } catch (const core::RuntimeError &e) {
        EXPECT_EQ(e.number(), core::errors::PathFileAccess);
    }
}

} // namespace
