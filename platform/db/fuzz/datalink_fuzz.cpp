// Fuzz target for the readers of outside input in the data link: the file
// (encodings, lines) and the init string (pairs, quotes). Whatever an init
// string reads as, the writer's form of it must read back the same.
#include "platform/db/datalink.h"

#include "platform/core/runtime_error.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        db::ParseDataLinkFile(bytes, QStringLiteral("/base"));
    } catch (const core::RuntimeError &) {
    }
    try {
        const db::DataLink link = db::ParseInitString(QString::fromUtf8(bytes), QStringLiteral("/base"));
        if (!(db::ParseInitString(db::FormatInitString(link), QStringLiteral("/base")) == link))
            std::abort();
    } catch (const core::RuntimeError &) {
    }
    return 0;
}
