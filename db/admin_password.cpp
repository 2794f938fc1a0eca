#include "db/admin_password.h"

#include "platform/core/runtime_error.h"
#include "platform/crypto/password_limit.h"

#include <QFile>

namespace schema {

namespace {

// The first line is read only this far (with room for its line break), so
// a file without one (a device, an endless pipe) is not read on. A line
// within it may still be longer than a password may be.
constexpr qint64 LongestLine = 1024;

QString FirstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw core::RuntimeError(core::errors::FileNotFound,
                                 "Cannot read the administrator password file " + path + ".");
    QByteArray line = file.readLine(LongestLine + 2);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.size() > LongestLine)
        throw core::RuntimeError(core::errors::Unspecified,
                                 QString("The first line of the administrator password file %1 is longer than %2 "
                                         "bytes.")
                                     .arg(path)
                                     .arg(LongestLine));
    return QString::fromUtf8(line);
}

} // namespace

QString AdminPassword(const QString &passwordFile)
{
    const QString password = passwordFile.isEmpty() ? qEnvironmentVariable(AdminPasswordVariable)
                                                    : FirstLine(passwordFile);
    if (password.isEmpty())
        throw core::RuntimeError(core::errors::Unspecified,
                                 QString("No administrator password: set %1 or give --admin-password-file. "
                                         "A database is never made without one.")
                                     .arg(AdminPasswordVariable));
    // A longer one would make a database whose ADMIN nobody can log in as.
    if (crypto::PasswordTooLong(password))
        throw core::RuntimeError(core::errors::Unspecified,
                                 QString("The administrator password has %1 characters. %2 No database is made.")
                                     .arg(password.size())
                                     .arg(crypto::PasswordLimitText()));
    return password;
}

} // namespace schema
