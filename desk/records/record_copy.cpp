#include "desk/records/record_copy.h"

#include "platform/core/runtime_error.h"
#include "platform/core/text.h"

namespace desk::records {

void RecordCopy::Open(const QString &sql, db::Connection &connection)
{
    Close();
    rs_.Open(sql, {}, connection, db::CursorType::Keyset, db::LockType::Optimistic);
    while (!rs_.Eof())
        rs_.MoveNext();
}

void RecordCopy::Close()
{
    if (rs_.IsOpen())
        rs_.Close();
}

QStringList RecordCopy::Column(const QString &name) const
{
    QStringList values;
    const int column = rs_.FieldIndex(name);
    for (long row = 0; row < rs_.RecordCount(); ++row)
        values << core::Trim(rs_.ValueAt(row, column).ToString());
    return values;
}

void RecordCopy::NarrowTo(const QString &column, const QString &value)
{
    // As the database compares text: without regard to letter case.
    rs_.SetFilter([column, value](const db::Recordset::Row &row) {
        return row[column].ToString().compare(value, Qt::CaseInsensitive) == 0;
    });
}

void RecordCopy::Widen() { rs_.ClearFilter(); }

void RecordCopy::Add(const Fields &fields)
{
    rs_.AddNew();
    Write(fields);
}

void RecordCopy::UpdateCurrent(const Fields &fields) { Write(fields); }

void RecordCopy::Write(const Fields &fields)
{
    try {
        for (const auto &[name, value] : fields)
            rs_.SetField(name, value);
        rs_.Update();
    } catch (const core::RuntimeError &) {
        if (rs_.EditInProgress())
            rs_.CancelUpdate();
        throw;
    }
}

} // namespace desk::records
