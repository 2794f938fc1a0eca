/*
 * Keeps the atomic count that Object's constructor raises and its destructor lowers.
 */
#include "platform/com/unknown.h"

namespace com {

namespace {
std::atomic<size_t> live{0};
}

size_t LiveObjects() { return live.load(); }

namespace detail {
void ObjectMade() { ++live; }
void ObjectGone() { --live; }
} // namespace detail

} // namespace com
