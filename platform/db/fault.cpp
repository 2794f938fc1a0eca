#include "platform/db/fault.h"

#include "platform/db/errors.h"

namespace db::testing {

namespace {

core::testing::FaultPoint &calls()
{
    static core::testing::FaultPoint point;
    return point;
}

} // namespace

FailNthCall::FailNthCall(int n) : FailNth(calls(), n) {}

void CountCall()
{
    if (calls().due())
        raise(core::errors::Unspecified, QStringLiteral("Injected failure"));
}

} // namespace db::testing
