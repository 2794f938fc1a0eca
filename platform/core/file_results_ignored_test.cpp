// Compiled by the test file_results_must_be_used, which passes only
// when the build refuses it: a write whose result is dropped unseen.
#include "platform/core/files.h"

void DropsTheResults()
{
    core::WriteFile(QStringLiteral("a"), "bytes");
    core::AppendFile(QStringLiteral("a"), "bytes");
    core::RemoveFile(QStringLiteral("a"));
    core::MakeFolder(QStringLiteral("b"));
}
