// Fuzz target for the conversion of typed-in text to a field's type: every
// text either converts or raises a run-time error, and a date or time field
// gets Null or a valid date or time.
#include "platform/db/fieldtype.h"

#include "platform/core/runtime_error.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const core::Value text(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    using db::FieldType;
    for (FieldType type : {FieldType::Text, FieldType::Integer, FieldType::Long, FieldType::Double, FieldType::Date,
                           FieldType::Time, FieldType::YesNo, FieldType::Binary}) {
        try {
            const core::Value v = db::CoerceValue(text, type);
            const auto *date = std::get_if<QDate>(&v.storage());
            const auto *time = std::get_if<QTime>(&v.storage());
            if ((type == FieldType::Date && !v.IsNull() && !(date && date->isValid())) ||
                (type == FieldType::Time && !v.IsNull() && !(time && time->isValid())))
                std::abort();
        } catch (const core::RuntimeError &) {
        }
    }
    return 0;
}
