#pragma once

// Class objects and in-process servers. A server is a shared library with
// two C exports, DllGetClassObject and DllCanUnloadNow; registering one of
// its classes by the library's path lets CoGetClassObject load it on first
// use and CoCreateInstance make its objects, aggregated inside an outer
// object when the caller gives one. CoFreeUnusedLibraries unloads the
// servers that say they may go.

#include <string>

#include "platform/com/unknown.h"

#pragma GCC visibility push(default)

namespace com {

using BOOL = int;

struct IClassFactory : IUnknown {
    static constexpr GUID Iid = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    virtual HRESULT CreateInstance(IUnknown *outer, const GUID &iid, void **out) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

// The exports of an in-process server, by these names.
using DllGetClassObjectFn = HRESULT (*)(const GUID *clsid, const GUID *iid, void **out);
using DllCanUnloadNowFn = HRESULT (*)();
inline constexpr const char *DllGetClassObjectName = "DllGetClassObject";
inline constexpr const char *DllCanUnloadNowName = "DllCanUnloadNow";

// A class served by the library at a path, while the registration lives;
// a later registration of the class stands in front of an earlier one.
class ServerRegistration {
public:
    ServerRegistration(const GUID &clsid, std::string modulePath);
    ~ServerRegistration();
    ServerRegistration(const ServerRegistration &) = delete;
    ServerRegistration &operator=(const ServerRegistration &) = delete;

private:
    GUID clsid_;
    unsigned long id_;
};

// REGDB_E_CLASSNOTREG for a class no server is registered for,
// CO_E_DLLNOTFOUND when its library cannot be loaded or lacks the export,
// else the server's answer.
HRESULT CoGetClassObject(const GUID &clsid, uint32_t context, const GUID &iid, void **out);
// Unloads each loaded server whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();
// Servers loaded and not yet unloaded.
size_t LoadedServers();

} // namespace com

#pragma GCC visibility pop
