#pragma once

// The record-window pattern every maintenance window and record tab follows:
// a mode word, and a table that turns each mode into the states of the
// window's controls.

#include <QString>

#include <initializer_list>
#include <optional>
#include <vector>

namespace desk {

enum class RecordMode { Normal, New, Edit, Del, RegOut, Save, Cancel, Search };

// The mode's word as the windows name it: "NORMAL", "NEW", "EDIT", "DEL",
// "REGOUT", "SAVE", "CANCEL", "SEARCH".
QString ModeWord(RecordMode mode);
std::optional<RecordMode> ModeFromWord(const QString &word);

// New, Edit and Delete (and the check-out) open an entry; Save and Cancel
// end it.
bool IsEntry(RecordMode mode);

// One window's mode → control-state table. States is the window's own
// struct of what each row sets; a mode that no row names leaves every control
// as it is.
template <class States>
class ModeTable {
public:
    struct Row {
        std::initializer_list<RecordMode> modes;
        States states;
    };

    ModeTable(std::initializer_list<Row> rows)
    {
        for (const Row &row : rows)
            for (RecordMode mode : row.modes)
                rows_.push_back({mode, row.states});
    }

    // Null when the mode leaves the controls unchanged.
    const States *Find(RecordMode mode) const
    {
        for (const auto &[m, states] : rows_)
            if (m == mode)
                return &states;
        return nullptr;
    }

private:
    std::vector<std::pair<RecordMode, States>> rows_;
};

} // namespace desk
