#include "platform/crypto/password_hash.h"

#include "platform/core/runtime_error.h"
#include "platform/crypto/sodium_init.h"

#include <QRegularExpression>
#include <algorithm>
#include <sodium.h>

namespace crypto {

namespace {

// A stored value may come from any desk sharing the database; one naming a
// huge memory or time cost would stall or exhaust the login, so anything
// beyond the library's own "sensitive" level is refused before hashing.
bool CostWithinBounds(const QByteArray &stored)
{
    static const QRegularExpression re(
        QStringLiteral("^\\$argon2id?\\$v=\\d+\\$m=(\\d{1,10}),t=(\\d{1,10}),p=(\\d{1,3})\\$"));
    const auto m = re.match(QString::fromLatin1(stored));
    if (!m.hasMatch())
        return false;
    const qulonglong memKiB = m.captured(1).toULongLong();
    const qulonglong ops = m.captured(2).toULongLong();
    return memKiB * 1024 <= crypto_pwhash_MEMLIMIT_SENSITIVE && ops <= crypto_pwhash_OPSLIMIT_SENSITIVE;
}

} // namespace

QString HashPassword(const QString &password)
{
    EnsureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), qulonglong(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw core::RuntimeError(core::errors::OutOfMemory, QStringLiteral("Out of memory"));
    return QString::fromLatin1(out);
}

bool VerifyPassword(const QString &typed, const QString &stored)
{
    EnsureSodium();
    const bool printableAscii = std::all_of(stored.begin(), stored.end(),
                                            [](QChar c) { return c >= u' ' && c <= u'~'; });
    if (!printableAscii || stored.size() >= qsizetype(crypto_pwhash_STRBYTES))
        return false;
    const QByteArray hash = stored.toLatin1();
    if (!CostWithinBounds(hash))
        return false;
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(), qulonglong(utf8.size())) == 0;
}

} // namespace crypto
