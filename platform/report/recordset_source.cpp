/*
 * Presents recordsets to a report as numbered rows and columns, with a level of detail lines under
 * each master row once Relate has been called. Relate does the matching and stores only the
 * indexes of the lines; Child then hands out the finished levels by name. Values are fetched by
 * position at each call, so a change of rows, order or filter after Relate would make the indexes
 * point elsewhere.
 */
#include "platform/report/recordset_source.h"

#include "platform/db/recordset.h"

#include <QHash>
#include <type_traits>
#include <unordered_map>
#include <variant>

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

// Defined here, where Lines is complete: the header only declares it, and unique_ptr needs the
// whole type to delete it.
RecordsetSource::~RecordsetSource() = default;

int RecordsetSource::ColumnCount() const { return rows_.FieldCount(); }

QString RecordsetSource::ColumnName(int column) const { return rows_.FieldName(column); }

int RecordsetSource::RowCount() const { return int(rows_.RecordCount()); }

core::Value RecordsetSource::ValueAt(int row, int column) const { return rows_.ValueAt(row, column); }

const DataSource *RecordsetSource::Child(int row, const QString &member) const
{
    for (const Level &level : levels_) {
        // A master without lines has an empty level, not null; null means that no level has this
        // name.
        if (level.member.compare(member, Qt::CaseInsensitive) == 0)
            return level.perRow.at(size_t(row)).get();
    }
    return nullptr;
}

namespace {

// A key's hash as the relation compares keys: the kind of value and the value.
struct KeyHash {
    size_t operator()(const core::Value &key) const
    {
        return std::visit(
            [&](const auto &v) -> size_t {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::monostate>)
                    return 0;
                else
                    return qHash(v, key.storage().index());
            },
            key.storage());
    }
};

} // namespace

void RecordsetSource::Relate(const QString &member, const db::Recordset &lines, const QString &masterColumn,
                             const QString &lineColumn)
{
    // Both columns are looked up first: an unknown one raises before any level is added.
    const int key = rows_.FieldIndex(masterColumn);
    const int lineKey = lines.FieldIndex(lineColumn);
    Level level{member, {}};
    // The master rows by key, then one pass over the lines, each going to
    // every master row of its key in the lines' own order.
    std::unordered_map<core::Value, std::vector<int>, KeyHash> byKey;
    for (int r = 0; r < RowCount(); ++r) {
        level.perRow.push_back(std::make_unique<Lines>(lines));
        const core::Value &value = rows_.ValueAt(r, key);
        // Null keys stay out of the table, so a line with a null key finds no master either.
        if (!value.IsNull())
            byKey[value].push_back(r);
    }
    for (long l = 0; !byKey.empty() && l < lines.RecordCount(); ++l) {
        const auto found = byKey.find(lines.ValueAt(l, lineKey));
        if (found == byKey.end())
            continue;
        for (int r : found->second)
            level.perRow[size_t(r)]->Add(l);
    }
    levels_.push_back(std::move(level));
}

} // namespace report
