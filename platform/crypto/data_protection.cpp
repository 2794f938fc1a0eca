/*
 * Encrypts text under the machine key into a tagged, printable string and turns it back. A stored
 * value is the tag followed by the Base64 of a nonce, a MAC and the ciphertext, in that order, and
 * both directions rely on this layout.
 */
#include "platform/crypto/data_protection.h"

#include "platform/core/runtime_error.h"
#include "platform/crypto/machine_key.h"
#include "platform/crypto/sodium_init.h"

#include <QByteArray>
#include <sodium.h>

namespace crypto {

namespace {

constexpr QLatin1String Tag("dp1:");
// 24 + 16 = 40 bytes: a text of 3 UTF-8 bytes makes a box of 43, or 60 Base64 characters after the
// tag.
constexpr qsizetype Overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;

[[noreturn]] void ThrowBadData(const char *what)
{
    throw core::RuntimeError(core::errors::BadData, QString::fromLatin1(what));
}

auto Bytes(QByteArray &a) { return reinterpret_cast<unsigned char *>(a.data()); }

} // namespace

bool IsProtected(const QString &stored) { return stored.startsWith(Tag); }

QString ProtectText(const QString &text)
{
    EnsureSodium();
    const MachineKey key;
    QByteArray plain = text.toUtf8();
    QByteArray box(Overhead + plain.size(), '\0');
    // A fresh nonce for each call, as the cipher must not see one twice under the same key. Equal
    // texts therefore give different stored values.
    randombytes_buf(Bytes(box), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(Bytes(box) + crypto_secretbox_NONCEBYTES, Bytes(plain), qulonglong(plain.size()), Bytes(box),
                          key.Bytes());
    sodium_memzero(plain.data(), size_t(plain.size()));
    return Tag + QString::fromLatin1(box.toBase64());
}

QString UnprotectText(const QString &stored)
{
    // Text without the tag is handed back unchanged, with no error.
    if (!IsProtected(stored))
        return stored;
    EnsureSodium();
    auto decoded = QByteArray::fromBase64Encoding(stored.mid(Tag.size()).toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    // Must come before the subtraction below, which would give a negative size for a shorter box.
    if (!decoded || decoded.decoded.size() < Overhead)
        ThrowBadData("The protected value is damaged.");
    QByteArray &box = decoded.decoded;
    const MachineKey key;
    QByteArray plain(box.size() - Overhead, '\0');
    if (crypto_secretbox_open_easy(Bytes(plain), Bytes(box) + crypto_secretbox_NONCEBYTES,
                                   qulonglong(box.size() - crypto_secretbox_NONCEBYTES), Bytes(box), key.Bytes()) != 0)
        ThrowBadData("The protected value is damaged or was made on another machine.");
    const QString text = QString::fromUtf8(plain);
    sodium_memzero(plain.data(), size_t(plain.size()));
    return text;
}

} // namespace crypto
