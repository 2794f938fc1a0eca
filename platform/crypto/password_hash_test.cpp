/*
 * Checks that crypto::VerifyPassword accepts only the password a hash was made from, and that
 * malformed stored values fail to match without raising. The parameterised cases pass through
 * Damaged(), which either alters a real hash in one place or hands the parameter back as the
 * stored value itself.
 */
#include "platform/crypto/password_hash.h"

#include <QRegularExpression>
#include <cctype>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(PasswordHash, RoundTripWithTaggedText)
{
    for (const QString &password : {QStringLiteral("abc"), QString(), QString::fromUtf8("p\u00e4ss \u20ac\u4e2d")}) {
        const QString stored = crypto::HashPassword(password);
        EXPECT_TRUE(stored.startsWith(QLatin1String("$argon2id$"))) << stored.toStdString();
        EXPECT_TRUE(crypto::VerifyPassword(password, stored)) << password.toStdString();
    }
}

TEST(PasswordHash, FreshSaltEachTime)
{
    const QString a = crypto::HashPassword(QStringLiteral("secret"));
    const QString b = crypto::HashPassword(QStringLiteral("secret"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(crypto::VerifyPassword(QStringLiteral("secret"), a));
    EXPECT_TRUE(crypto::VerifyPassword(QStringLiteral("secret"), b));
}

TEST(PasswordHash, OtherPasswordsDoNotMatch)
{
    const QString stored = crypto::HashPassword(QStringLiteral("Secret1"));
    for (const char *typed : {"secret1", "Secret", "Secret1 ", "", "097098297"})
        EXPECT_FALSE(crypto::VerifyPassword(QString::fromUtf8(typed), stored)) << typed;
}

// Built from a real hash so that each damaged form is otherwise well made.
QString Damaged(const char *kind)
{
    // Hashed once and shared by the cases, since each Argon2 hash is slow by design.
    static const QString good = crypto::HashPassword(QStringLiteral("pw"));
    const std::string k = kind;
    QString s = good;
    if (k == "truncated")
        return s.left(s.size() - 5);
    if (k == "digest changed") {
        // The last character but one is changed because the final one of unpadded base64 may hold
        // filler bits besides digest bits.
        s[s.size() - 2] = s[s.size() - 2] == u'A' ? u'B' : u'A';
        return s;
    }
    // Ten digits still pass the pattern in CostWithinBounds, so the limit itself must refuse this:
    // 4294967295 KiB is about 4 TiB.
    if (k == "huge memory")
        return s.replace(QRegularExpression(QStringLiteral("m=\\d+")), QStringLiteral("m=4294967295"));
    if (k == "huge time")
        return s.replace(QRegularExpression(QStringLiteral("t=\\d+")), QStringLiteral("t=4294967295"));
    if (k == "trailing text")
        return s + QStringLiteral("x");
    if (k == "non-ascii")
        return QString::fromUtf8("$argon2id$\u00e4\u00e4");
    // A parameter that names no kind above is the stored value to test.
    return QString::fromUtf8(kind);
}

class MalformedStored : public ::testing::TestWithParam<const char *> {};

TEST_P(MalformedStored, NeverMatches)
{
    const QString stored = Damaged(GetParam());
    EXPECT_FALSE(crypto::VerifyPassword(QStringLiteral("pw"), stored)) << stored.toStdString();
    EXPECT_FALSE(crypto::VerifyPassword(QString(), stored)) << stored.toStdString();
}

// The value that ends after "p=1$" states a cost within bounds (65536 KiB is 64 MiB), so it gets
// as far as the library, which must reject the absent salt and digest. "m=-1" fails earlier, as
// the pattern takes digits only.
INSTANTIATE_TEST_SUITE_P(PasswordHash, MalformedStored,
                         ::testing::Values("", "$argon2id$garbage", "123", "097098297", "random text with spaces",
                                           "$argon2id$v=19$m=65536,t=2,p=1$", "$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$",
                                           "$argon2i$v=19$m=-1,t=2,p=1$c2FsdHNhbHQ$aGFzaA", "non-ascii", "truncated",
                                           "digest changed", "huge memory", "huge time", "trailing text"),
                         [](const ::testing::TestParamInfo<const char *> &p) {
                             // Test names must be unique and hold only letters, digits and
                             // underscores; the index keeps them apart, and the empty parameter
                             // becomes "0_".
                             std::string name = std::to_string(p.index) + "_" + p.param;
                             for (char &c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(PasswordHash, OverlongStoredValueDoesNotMatch)
{
    // At 5010 characters the value is turned away by its length, before its cost is parsed or
    // anything is hashed.
    EXPECT_FALSE(crypto::VerifyPassword(QStringLiteral("pw"), QStringLiteral("$argon2id$") + QString(5000, u'a')));
}

} // namespace
