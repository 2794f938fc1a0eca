/*
 * Decides which typed keys pass and whether a text holds a search string.
 */
#include "desk/common/input_filters.h"

#include "platform/core/text.h"

namespace desk {

namespace {
constexpr int Backspace = 8;

bool Allowed(int mode, int key)
{
    // Tested before the mode, so it passes even under an unknown mode such as 3.
    if (key == Backspace)
        return true;
    switch (mode) {
    case DigitsOnly: return key >= '0' && key <= '9';
    case LettersOnly: return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z');
    default: return false;
    }
}
} // namespace

void FilterKeyAscii(int mode, int &keyAscii)
{
    if (!Allowed(mode, keyAscii))
        keyAscii = 0;
}

bool ContainsText(const core::Value &text, const QString &search)
{
    if (text.IsNull())
        return false;
    const QString s = text.ToString();
    // An empty search is found in every string, so without this check a blank text would match it.
    if (core::Trim(s).isEmpty())
        return false;
    return s.contains(search, Qt::CaseSensitive);
}

} // namespace desk
