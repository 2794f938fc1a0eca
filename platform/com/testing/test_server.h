#pragma once

// The classes of the test server: an object that lives only inside an outer
// object and answers ITestInner, and a class whose creation always fails.

#include "platform/com/unknown.h"

namespace com::testing {

struct ITestInner : IUnknown {
    static constexpr GUID Iid = {0x5b0b7e44, 0x3f7e, 0x4d57, {0x9b, 0x0e, 0x2f, 0x61, 0x3a, 0x88, 0x11, 0x02}};
    virtual int Answer() = 0;

protected:
    ~ITestInner() = default;
};

inline constexpr GUID CLSID_TestInner = ITestInner::Iid;
inline constexpr GUID CLSID_TestFailing = {
    0x5b0b7e44, 0x3f7e, 0x4d57, {0x9b, 0x0e, 0x2f, 0x61, 0x3a, 0x88, 0x11, 0x03}};

} // namespace com::testing
