/*
 * Both routines print one stop line to standard error, flush it so that the text is out before the
 * process ends, and abort; neither returns to its caller.
 */
#include "platform/kernel/bugcheck.h"

#include <cstdio>
#include <cstdlib>

void KeBugCheckEx(ULONG code, ULONG_PTR p1, ULONG_PTR p2, ULONG_PTR p3, ULONG_PTR p4)
{
    std::fprintf(stderr, "*** STOP: 0x%08X (0x%zX, 0x%zX, 0x%zX, 0x%zX)\n", code, static_cast<size_t>(p1),
                 static_cast<size_t>(p2), static_cast<size_t>(p3), static_cast<size_t>(p4));
    std::fflush(stderr);
    std::abort();
}

namespace kernel {

void BugCheck(ULONG code, const char *what)
{
    std::fprintf(stderr, "*** STOP: 0x%08X %s\n", code, what);
    std::fflush(stderr);
    std::abort();
}

} // namespace kernel
