#pragma once

namespace core::testing {

// A "fail the Nth call" switch for tests, one point per layer that can lose
// data (the file helpers here, the database layer above). The layer asks
// due() at each step it counts; while a FailNth scope on that point lives,
// the Nth such step (1-based) is due to fail, once, and later steps run
// normally. Scopes nest: the inner one replaces the outer one until it ends.
// The desk runs on one thread, so the points are plain objects.
class FaultPoint {
public:
    // Counts one step; true when this is the one to fail.
    bool Due();

private:
    friend class FailNth;
    int remaining_ = 0; // steps left before the failure; 0 when none is armed
    bool fired_ = false;
};

class FailNth {
public:
    FailNth(FaultPoint &point, int n);
    ~FailNth();
    FailNth(const FailNth &) = delete;
    FailNth &operator=(const FailNth &) = delete;

    // True once the injected failure has happened.
    bool Fired() const;

private:
    FaultPoint &point_;
    int previous_;
    bool previousFired_;
};

// The point of the file helpers (files.h): every step that changes a
// file or folder counts, and the failing step reports EIO.
FaultPoint &FileSteps();

class FailNthFileStep : public FailNth {
public:
    explicit FailNthFileStep(int n) : FailNth(FileSteps(), n) {}
};

} // namespace core::testing
