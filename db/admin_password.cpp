#include "admin_password.h"

#include "core/runtime_error.h"

#include <QFile>

namespace schema {

namespace {

QString FirstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw core::RuntimeError(core::errors::FileNotFound,
                                 "Cannot read the administrator password file " + path + ".");
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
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
    return password;
}

} // namespace schema
