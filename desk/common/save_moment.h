#pragma once

// The moment a Save stamps on a new entry (a check-in's Time In, a break's
// Time Out). What is stored is what the user saw when they saved: the Save
// shows the clock's moment in the entry's boxes as it starts, before it asks
// for the confirmation, and stores what the boxes then show, to the
// precision they show it (a box that shows minutes stores the minute).

#include <QString>
#include <QTime>

namespace forms {
class TextBox;
}

namespace desk {

using TimeFormat = QString (*)(const QTime &);

// Shows the clock's time of day in time by format and, when date is given,
// the clock's day in it ("dd mmm yyyy"). Call it at the start of the Save,
// then read the boxes for what to store.
void ShowSaveMoment(forms::TextBox &time, TimeFormat format, forms::TextBox *date = nullptr);

} // namespace desk
