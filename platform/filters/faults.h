#pragma once

// Switches that make the platform's capture classes fail, process-wide, for
// tests of their callers: creating the capture graph builder (either
// version), creating the system device enumerator, and enumerating a
// category.

#include <atomic>

#pragma GCC visibility push(default)

namespace filters {

struct Faults {
    std::atomic<bool> graphBuilder{false};
    std::atomic<bool> graphBuilderV1{false};
    std::atomic<bool> deviceEnumerator{false};
    std::atomic<bool> category{false};
};

Faults &faults();

// Sets the switches for the scope's life and clears them after.
class FaultScope {
public:
    FaultScope(bool graphBuilder, bool deviceEnumerator, bool category);
    ~FaultScope();
    FaultScope(const FaultScope &) = delete;
    FaultScope &operator=(const FaultScope &) = delete;
};

} // namespace filters

#pragma GCC visibility pop
