// Compiled by the test profile_writes_must_be_used, which passes only when
// the build refuses it: a settings write whose refusal is dropped unseen.
#include "platform/core/profile.h"

void DropsTheRefusal()
{
    core::WriteProfileString(QStringLiteral("a.ini"), QStringLiteral("Section"), QStringLiteral("Key"),
                             QStringLiteral("value"));
}
