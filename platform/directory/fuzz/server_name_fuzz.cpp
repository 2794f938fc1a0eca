// Any text as the directory server name of the settings: the split gives a
// host that the name begins with (blanks trimmed) and a port in range, and
// never reads past the text.
#include "platform/directory/directory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const directory::ServerName server = directory::SplitServerName(name);
    if (!name.trimmed().startsWith(server.host) || server.port < 0 || server.port > 65535 ||
        (server.port == 0 && server.host != name.trimmed()))
        std::abort();
    (void)directory::IsHostName(server.host);
    return 0;
}
