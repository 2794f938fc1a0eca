// Feeds arbitrary text to the readers of the gate's typed and listed texts:
// none may crash, a quantity is one to three digits and nothing else, and a
// day or time that reads back shows as what it read.

#include "desk/gate/gate_text.h"

#include "platform/core/runtime_error.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool Digits(const QString &text)
{
    if (text.isEmpty() || text.size() > 3)
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace desk::gate;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<int> quantity = ParseQuantity(text);
    if (quantity.has_value() != Digits(text) ||
        (quantity && (*quantity < 0 || *quantity > 999 || *quantity != text.toInt())))
        std::abort();
    try {
        const QDate day = DayOfShown(text);
        if (!day.isValid() || DayOfShown(ShownDay(day)) != day)
            std::abort();
    } catch (const core::RuntimeError &e) {
        if (e.Number() != core::errors::TypeMismatch)
            std::abort();
    }
    try {
        const QTime time = TimeOfShown(text);
        if (!time.isValid() || TimeOfShown(ShownTime(time)) != time)
            std::abort();
    } catch (const core::RuntimeError &e) {
        if (e.Number() != core::errors::TypeMismatch)
            std::abort();
    }
    return 0;
}
