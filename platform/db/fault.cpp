/*
 * Keeps one process-wide fault point, which FailNthCall arms and CountCall consults, so both must
 * reach it through Calls().
 */
#include "platform/db/fault.h"

#include "platform/db/errors.h"

namespace db::testing {

namespace {

core::testing::FaultPoint &Calls()
{
    static core::testing::FaultPoint point;
    return point;
}

} // namespace

FailNthCall::FailNthCall(int n) : FailNth(Calls(), n) {}

void CountCall()
{
    if (Calls().Due())
        Raise(core::errors::Unspecified, QStringLiteral("Injected failure"));
}

} // namespace db::testing
