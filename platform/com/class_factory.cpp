/*
 * Maps class identifiers to library paths and paths to loaded modules, and passes class-object
 * requests to the right server. CoGetClassObject takes the newest registration, loads its library
 * if the path is not yet in the loaded table, then calls the export. Ending a registration leaves
 * the module loaded until CoFreeUnusedLibraries finds it willing to go. This state sits in one
 * Servers record behind one mutex.
 */
#include "platform/com/class_factory.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <vector>

#include "platform/com/guid.h"

namespace com {

namespace {

struct Registered {
    unsigned long id;
    std::string path;
};

struct Loaded {
    void *module;
    DllGetClassObjectFn getClassObject;
    DllCanUnloadNowFn canUnloadNow;
};

struct Servers {
    std::mutex lock;
    std::map<GUID, std::vector<Registered>, GuidLess> classes;
    std::map<std::string, Loaded> loaded;
    unsigned long nextId = 1;
};

Servers &servers()
{
    // Built on first use, so registrations with static storage find it ready and end before it is
    // destroyed.
    static Servers all;
    return all;
}

} // namespace

ServerRegistration::ServerRegistration(const GUID &clsid, std::string modulePath) : clsid_(clsid)
{
    Servers &s = servers();
    const std::lock_guard guard(s.lock);
    id_ = s.nextId++;
    s.classes[clsid].push_back({id_, std::move(modulePath)});
}

ServerRegistration::~ServerRegistration()
{
    Servers &s = servers();
    const std::lock_guard guard(s.lock);
    std::erase_if(s.classes[clsid_], [this](const Registered &r) { return r.id == id_; });
}

HRESULT CoGetClassObject(const GUID &clsid, uint32_t, const GUID &iid, void **out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    Servers &s = servers();
    DllGetClassObjectFn get = nullptr;
    {
        const std::lock_guard guard(s.lock);
        const auto it = s.classes.find(clsid);
        if (it == s.classes.end() || it->second.empty())
            return REGDB_E_CLASSNOTREG;
        const std::string &path = it->second.back().path;
        // Keyed by path, so classes served by one library share one module handle.
        auto loaded = s.loaded.find(path);
        if (loaded == s.loaded.end()) {
            // RTLD_NOW makes unresolved symbols fail here as CO_E_DLLNOTFOUND instead of at a
            // later call; RTLD_LOCAL keeps the equally named exports of several servers apart.
            void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (module == nullptr)
                return CO_E_DLLNOTFOUND;
            auto getter = reinterpret_cast<DllGetClassObjectFn>(dlsym(module, DllGetClassObjectName));
            auto unload = reinterpret_cast<DllCanUnloadNowFn>(dlsym(module, DllCanUnloadNowName));
            if (getter == nullptr) {
                dlclose(module);
                return CO_E_DLLNOTFOUND;
            }
            loaded = s.loaded.emplace(path, Loaded{module, getter, unload}).first;
        }
        get = loaded->second.getClassObject;
    }
    // Called outside the lock, so the server may use these functions while it makes the class
    // object.
    return get(&clsid, &iid, out);
}

void CoFreeUnusedLibraries()
{
    Servers &s = servers();
    const std::lock_guard guard(s.lock);
    for (auto it = s.loaded.begin(); it != s.loaded.end();) {
        // A server without the export never says it may go.
        if (it->second.canUnloadNow != nullptr && it->second.canUnloadNow() == S_OK) {
            dlclose(it->second.module);
            it = s.loaded.erase(it);
        } else
            ++it;
    }
}

size_t LoadedServers()
{
    Servers &s = servers();
    const std::lock_guard guard(s.lock);
    return s.loaded.size();
}

} // namespace com
