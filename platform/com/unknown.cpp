#include "platform/com/unknown.h"

namespace com {

namespace {
std::atomic<size_t> live{0};
}

size_t liveObjects() { return live.load(); }

namespace detail {
void objectMade() { ++live; }
void objectGone() { --live; }
} // namespace detail

} // namespace com
