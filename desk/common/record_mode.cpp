/*
 * Translates modes to words and back by searching one table, so both directions agree as long as
 * each mode and each word appears once.
 */
#include "desk/common/record_mode.h"

#include <array>

namespace desk {

namespace {

struct Word {
    RecordMode mode;
    const char *word;
};

// The size is written out, so a ninth row does not compile until it is raised.
constexpr std::array<Word, 8> Words{{
    {RecordMode::Normal, "NORMAL"},
    {RecordMode::New, "NEW"},
    {RecordMode::Edit, "EDIT"},
    {RecordMode::Del, "DEL"},
    {RecordMode::RegOut, "REGOUT"},
    {RecordMode::Save, "SAVE"},
    {RecordMode::Cancel, "CANCEL"},
    {RecordMode::Search, "SEARCH"},
}};

} // namespace

QString ModeWord(RecordMode mode)
{
    for (const Word &w : Words)
        if (w.mode == mode)
            return QLatin1String(w.word);
    return {};
}

std::optional<RecordMode> ModeFromWord(const QString &word)
{
    // The comparison is exact, case included: "NEW" gives New, "new" gives nullopt.
    for (const Word &w : Words)
        if (word == QLatin1String(w.word))
            return w.mode;
    return std::nullopt;
}

bool IsEntry(RecordMode mode)
{
    return mode == RecordMode::New || mode == RecordMode::Edit || mode == RecordMode::Del || mode == RecordMode::RegOut;
}

} // namespace desk
