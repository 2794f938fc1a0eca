// libFuzzer target: the parser of a dump's listing, which reads what the
// server's restore tool printed about a file from the backup drive.
#include "platform/db/dump_listing.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList tables = db::ListedTables(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (const QString &t : tables) {
        if (t.isEmpty() || t != t.toLower())
            __builtin_trap();
    }
    return 0;
}
