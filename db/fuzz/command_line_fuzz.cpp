// Fuzz target for calvane-db's command line: the arguments (split at NUL
// bytes) and the PostgreSQL target text. Any input either reads as one
// command or is refused with a usage error.
#include "db/command_line.h"

#include "platform/core/runtime_error.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "command_line_fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList arguments;
    for (const QByteArray &part : bytes.split('\0'))
        arguments << QString::fromUtf8(part);
    try {
        schema::ParseCommandLine(arguments);
    } catch (const core::RuntimeError &) {
    }
    try {
        schema::ParsePostgresTarget(QString::fromUtf8(bytes));
    } catch (const core::RuntimeError &) {
    }
    return 0;
}
