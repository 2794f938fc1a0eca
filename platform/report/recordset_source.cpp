#include "recordset_source.h"

#include "db/recordset.h"

namespace report {

// The lines of one master row: a subset of the detail recordset's rows.
class RecordsetSource::Lines : public DataSource {
public:
    explicit Lines(const db::Recordset &lines) : lines_(lines) {}

    int ColumnCount() const override { return lines_.FieldCount(); }
    QString ColumnName(int column) const override { return lines_.FieldName(column); }
    int RowCount() const override { return int(rows_.size()); }
    core::Value ValueAt(int row, int column) const override { return lines_.ValueAt(rows_.at(size_t(row)), column); }

    void Add(long row) { rows_.push_back(row); }

private:
    const db::Recordset &lines_;
    std::vector<long> rows_;
};

RecordsetSource::RecordsetSource(const db::Recordset &rows) : rows_(rows) {}

RecordsetSource::~RecordsetSource() = default;

int RecordsetSource::ColumnCount() const { return rows_.FieldCount(); }

QString RecordsetSource::ColumnName(int column) const { return rows_.FieldName(column); }

int RecordsetSource::RowCount() const { return int(rows_.RecordCount()); }

core::Value RecordsetSource::ValueAt(int row, int column) const { return rows_.ValueAt(row, column); }

const DataSource *RecordsetSource::Child(int row, const QString &member) const
{
    for (const Level &level : levels_) {
        if (level.member.compare(member, Qt::CaseInsensitive) == 0)
            return level.perRow.at(size_t(row)).get();
    }
    return nullptr;
}

void RecordsetSource::Relate(const QString &member, const db::Recordset &lines, const QString &masterColumn,
                             const QString &lineColumn)
{
    const int key = rows_.FieldIndex(masterColumn);
    const int lineKey = lines.FieldIndex(lineColumn);
    Level level{member, {}};
    for (int r = 0; r < RowCount(); ++r) {
        auto subset = std::make_unique<Lines>(lines);
        const core::Value &value = rows_.ValueAt(r, key);
        for (long l = 0; !value.isNull() && l < lines.RecordCount(); ++l) {
            if (lines.ValueAt(l, lineKey) == value)
                subset->Add(l);
        }
        level.perRow.push_back(std::move(subset));
    }
    levels_.push_back(std::move(level));
}

} // namespace report
