#pragma once

// Result codes of the component object model: negative is a failure, and
// S_FALSE is a success that means "nothing" (for example an empty list).

#include <cstdint>

namespace com {

using HRESULT = int32_t;

constexpr HRESULT Code(uint32_t bits) { return static_cast<HRESULT>(bits); }
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
// A system error number as a result code (facility 7).
constexpr HRESULT HRESULT_FROM_WIN32(uint32_t error) { return error == 0 ? 0 : Code((error & 0xFFFF) | 0x80070000u); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = Code(0x80004001);
constexpr HRESULT E_NOINTERFACE = Code(0x80004002);
constexpr HRESULT E_POINTER = Code(0x80004003);
constexpr HRESULT E_FAIL = Code(0x80004005);
constexpr HRESULT E_UNEXPECTED = Code(0x8000FFFF);
constexpr HRESULT E_OUTOFMEMORY = Code(0x8007000E);
constexpr HRESULT E_INVALIDARG = Code(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = Code(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = Code(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = Code(0x80040154);
constexpr HRESULT CO_E_NOTINITIALIZED = Code(0x800401F0);
constexpr HRESULT CO_E_DLLNOTFOUND = Code(0x800401F8);
constexpr HRESULT RPC_E_CHANGED_MODE = Code(0x80010106);
// A property request for a set or an item the filter does not serve.
constexpr HRESULT E_PROP_ID_UNSUPPORTED = HRESULT_FROM_WIN32(1168);
constexpr HRESULT E_PROP_SET_UNSUPPORTED = HRESULT_FROM_WIN32(1170);
// A filter, pin or device the graph's caller named is not there.
constexpr HRESULT VFW_E_NOT_FOUND = Code(0x80040216);
// An object that works only inside an outer object was made alone.
constexpr HRESULT VFW_E_NEED_OWNER = Code(0x80040202);

} // namespace com
