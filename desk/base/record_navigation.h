#pragma once

// Top, Prev, Next and End over a window's recordset, as every record window
// offers them.

namespace db {
class KeyedCursor;
class Recordset;
} // namespace db

namespace desk {

enum class NavigationStep { Top, Prev, Next, End };

// What a step past either end does: nothing more (the position stays past
// the end and the screen keeps the last row shown), or back onto the row at
// that end.
enum class PastTheEnd { StayPast, BackOnEnd };

// Moves the recordset one step; a move the recordset refuses (past an end,
// an empty set) is ignored, and a closed recordset is left alone. Answers
// whether it now stands on a row to show.
bool Navigate(db::Recordset &rs, NavigationStep step, PastTheEnd past = PastTheEnd::StayPast);
// The same over a browse that reads its rows as it moves.
bool Navigate(db::KeyedCursor &rows, NavigationStep step, PastTheEnd past = PastTheEnd::StayPast);

} // namespace desk
