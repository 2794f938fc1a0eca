#pragma once

// The tone tables a conversion uses, with the fixed curve standing in for
// any table not given.

#include <cstdint>

#include "camera/driver/pipeline/conversion.h"
#include "camera/driver/pipeline/tables.h"

namespace rvcam::pipeline {

struct ToneTables {
    explicit ToneTables(const ToneSteps &steps)
        : global(steps.global ? Or(steps.globalTable) : nullptr),
          blue(steps.perChannel ? Or(steps.blue) : nullptr),
          green(steps.perChannel ? Or(steps.green) : nullptr),
          red(steps.perChannel ? Or(steps.red) : nullptr)
    {
    }
    // Null: that step is off.
    const uint8_t *global;
    const uint8_t *blue;
    const uint8_t *green;
    const uint8_t *red;

private:
    static const uint8_t *Or(const uint8_t *table) { return table != nullptr ? table : ToneCurve.data(); }
};

inline uint8_t Tone(const uint8_t *table, uint8_t v) { return table != nullptr ? table[v] : v; }

}
