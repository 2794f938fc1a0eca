#include "desk/common/save_moment.h"

#include "platform/core/clock.h"
#include "platform/core/datetime_format.h"
#include "platform/forms/text_box.h"

#include <QDateTime>

namespace desk {

void ShowSaveMoment(forms::TextBox &time, TimeFormat format, forms::TextBox *date)
{
    // One reading of the clock, so that a Save across midnight shows a day
    // and a time that belong together.
    const QDateTime now = core::Now();
    time.SetText(format(now.time()));
    if (date)
        date->SetText(core::FormatDayMonthYear(now.date()));
}

} // namespace desk
