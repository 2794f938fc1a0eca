/*
 * Counts steps down to one injected failure, with each scope saving and restoring the point's
 * state.
 */
#include "platform/core/fault.h"

namespace core::testing {

bool FaultPoint::Due()
{
    // From 2, the first call leaves 1, the second reaches 0 and fires; later calls stop at 0.
    if (remaining_ <= 0 || --remaining_ > 0)
        return false;
    fired_ = true;
    return true;
}

FailNth::FailNth(FaultPoint &point, int n) : point_(point), previous_(point.remaining_), previousFired_(point.fired_)
{
    point_.remaining_ = n;
    point_.fired_ = false;
}

FailNth::~FailNth()
{
    point_.remaining_ = previous_;
    point_.fired_ = previousFired_;
}

bool FailNth::Fired() const { return point_.fired_; }

FaultPoint &FileSteps()
{
    static FaultPoint point;
    return point;
}

} // namespace core::testing
