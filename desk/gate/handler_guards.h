#pragma once

// The gate's handlers trap their errors with the desk's window kit.
#include "desk/base/pass_over.h"
#include "desk/common/handler_trap.h"

namespace desk::gate {

// Sets a window's busy flag for a scope and clears it however the scope
// ends, so that the selections a handler makes itself start nothing.
class BusyScope {
public:
    explicit BusyScope(bool &flag) : flag_(flag) { flag_ = true; }
    ~BusyScope() { flag_ = false; }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    bool &flag_;
};

} // namespace desk::gate
