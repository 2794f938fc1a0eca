#include "desk/base/record_navigation.h"

#include "desk/base/pass_over.h"

#include "platform/core/runtime_error.h"
#include "platform/db/keyed_cursor.h"
#include "platform/db/recordset.h"

namespace desk {

namespace {

// A recordset and a keyed cursor move alike.
template <class Rows>
bool Step(Rows &rs, NavigationStep step, PastTheEnd past)
{
    // A set that could not be opened (or opened anew) has nothing to show.
    if (!rs.IsOpen())
        return false;
    // Stepping past an end, or in an empty set, keeps what is shown.
    PassOver([&] {
        switch (step) {
        case NavigationStep::Top: rs.MoveFirst(); break;
        case NavigationStep::End: rs.MoveLast(); break;
        case NavigationStep::Prev:
            rs.MovePrevious();
            if (rs.Bof() && past == PastTheEnd::BackOnEnd)
                rs.MoveFirst();
            break;
        case NavigationStep::Next:
            rs.MoveNext();
            if (rs.Eof() && past == PastTheEnd::BackOnEnd)
                rs.MoveLast();
            break;
        }
    });
    return !rs.Bof() && !rs.Eof();
}

} // namespace

bool Navigate(db::Recordset &rs, NavigationStep step, PastTheEnd past) { return Step(rs, step, past); }

bool Navigate(db::KeyedCursor &rows, NavigationStep step, PastTheEnd past) { return Step(rows, step, past); }

} // namespace desk
