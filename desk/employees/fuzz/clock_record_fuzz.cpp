// Any bytes as a layout and a line of the time clock's transaction file: the
// first byte gives the number of fields, each next pair a field's kind and
// width; the rest is the line (Windows-1252, as the import reads it). A
// record always comes back. The rest is also cut into lines as a stretch
// of the file.
#include "desk/employees/clock_record.h"

#include "platform/core/codepage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char *const Names[] = {"DATE", "TIME", "STAFFNO", "MODE", "READERNO", "CARDNO", "Mode", "SPACE"};
    static const char *const Patterns[] = {"ddmmyyyy", "dd/mm/yy", "hhnn", "hh:nn:ss", "DMY", ""};
    size_t at = 0;
    const size_t count = size > 0 ? data[at++] % 9 : 0;
    std::vector<desk::TimeField> fields;
    for (size_t i = 0; i < count && at + 2 <= size; ++i, at += 2) {
        desk::TimeField field;
        field.Name = QLatin1String(Names[data[at] % 8]);
        field.Length = short(data[at + 1] % 40);
        field.Format = QLatin1String(Patterns[data[at + 1] % 6]);
        field.Prefix = data[at] & 0x10 ? QStringLiteral("AB") : QString();
        field.Suffix = data[at] & 0x20 ? QStringLiteral("#") : QString();
        field.Padding = data[at] & 0x40 ? QStringLiteral("0") : QString();
        fields.push_back(field);
    }
    const QByteArray rest(reinterpret_cast<const char *>(data + at), qsizetype(size - at));
    // The stretch of the file cut into lines: none holds a line feed, and
    // they end where the stretch or its last line feed does.
    for (const bool withUnended : {false, true}) {
        qsizetype end = -1;
        for (const QByteArray &piece : desk::ClockLines(rest, withUnended, end))
            if (piece.contains('\n'))
                __builtin_trap();
        if (end != (withUnended ? rest.size() : rest.lastIndexOf('\n') + 1))
            __builtin_trap();
    }
    const QString line = core::FromAnsi(rest);
    const desk::ClockRecord record = desk::ParseClockRecord(line, fields);
    (void)record;
    (void)desk::ParseDateByFormat(line, line.left(8));
    (void)desk::ParseTimeByFormat(line, line.right(8));
    return 0;
}
