/*
 * Keeps a window's two style words behind index-based access and derives from them whether Tab
 * goes inside.
 */
#include "platform/dialogs/window_styles.h"

namespace dialogs {

int32_t StyledWindow::GetWindowLong(int index) const
{
    if (index == GWL_STYLE)
        return int32_t(style_);
    if (index == GWL_EXSTYLE)
        return int32_t(exStyle_);
    return 0;
}

int32_t StyledWindow::SetWindowLong(int index, int32_t value)
{
    uint32_t *word = index == GWL_STYLE ? &style_ : index == GWL_EXSTYLE ? &exStyle_ : nullptr;
    if (!word)
        return 0;
    const uint32_t previous = *word;
    *word = uint32_t(value);
    // Writing the same value back calls no hook; when the hook runs, the new word is already
    // stored.
    if (previous != *word)
        StylesChanged();
    return int32_t(previous);
}

bool StyledWindow::TabReachesInside() const { return !(style_ & WS_CHILD) || (exStyle_ & WS_EX_CONTROLPARENT); }

} // namespace dialogs
