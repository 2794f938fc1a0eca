#pragma once

// For tests that run a child under a tracer (strace): the leak checker of a
// sanitizer build cannot run under ptrace and ends such a child at its exit
// with an error of its own, so a traced child runs without it.

#include <QProcessEnvironment>

namespace core::testing {

inline void WithoutLeakCheck(QProcessEnvironment &env)
{
    const QString options = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               options + (options.isEmpty() ? QString() : QStringLiteral(":")) + QStringLiteral("detect_leaks=0"));
}

} // namespace core::testing
