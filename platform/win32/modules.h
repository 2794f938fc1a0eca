#pragma once

// The module loader, by name. A module is either a fake that a test (or a
// host) registers under a name with its exports, or one of our own shared
// libraries found by name in the executable's folder or a folder added to
// the search ("Vfwwdm32.dll" finds libVfwwdm32.so or Vfwwdm32.so). Names
// compare without regard to case and without their folder; ".dll" is
// assumed when a name has no extension. Each load counts; the module goes
// away when its last load is freed.

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/types.h"

#pragma GCC visibility push(default)

namespace win32 {

// Null with ERROR_MOD_NOT_FOUND when no fake or library has the name.
HMODULE LoadLibraryA(LPCSTR name);
// Null with ERROR_PROC_NOT_FOUND when the module has no such export, or
// ERROR_INVALID_HANDLE when the handle is not a loaded module.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);
// Fills a typed slot with a module's export; false, the slot null, where
// GetProcAddress finds none.
template <class Fn>
bool BindExport(HMODULE module, const char *name, Fn *&slot)
{
    slot = reinterpret_cast<Fn *>(GetProcAddress(module, name));
    return slot != nullptr;
}
// One export of a library as the library's contract header names it: the
// contract declares the export, and the type comes from that declaration.
template <class Fn>
struct Export {
    const char *name;
};
// Fills a slot with the export the contract names; a slot of another type
// than the contract's does not compile. False, the slot null, where the
// module has no such export.
template <class Fn>
bool Bind(HMODULE module, const Export<Fn> &exported, Fn *&slot)
{
    return BindExport(module, exported.name, slot);
}
// The same for a library opened by its path with dlopen, outside the loader.
template <class Fn>
bool BindOpened(void *library, const Export<Fn> &exported, Fn *&slot)
{
    slot = reinterpret_cast<Fn *>(::dlsym(library, exported.name));
    return slot != nullptr;
}
// A loaded module by name, without a load of its own; null when not loaded.
// A null name is the program itself.
HMODULE GetModuleHandleA(LPCSTR name);
// The module's file as user mode names it: the path given to SetModulePath,
// else the module's name in the system folder; for a null module the
// program's path: the one given to SetProgramPath, else the program's file
// in the system folder (".exe" added to a name without extension). The length copied; a buffer too small gets the path cut
// to fit with its terminator, the buffer's size as the result and
// ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

class Modules {
public:
    using Exports = std::map<std::string, FARPROC>;

    // A fake module: LoadLibraryA of the name gives it until it is removed.
    // A second fake of the same name replaces the first for later loads.
    static void RegisterFake(const std::string &name, Exports exports);
    static void RemoveFake(const std::string &name);
    static void AddSearchFolder(const std::filesystem::path &folder);
    // Where user mode sees a module's file, e.g. "C:\Program Files\Camera\RvcamCt.dll";
    // an empty path goes back to the system folder.
    static void SetModulePath(const std::string &name, const std::string &userPath);
    // An empty path goes back to the program's file in the system folder.
    static void SetProgramPath(const std::string &userPath);

    // The loaded modules by their folded names, with their load counts.
    static std::map<std::string, int> Loaded();

    // An export table entry from any function.
    template <typename F>
    static FARPROC EntryOf(F *function)
    {
        return reinterpret_cast<FARPROC>(function);
    }
};

// A fake module for a scope: registered at construction, removed at the end.
class FakeModule {
public:
    FakeModule(std::string name, Modules::Exports exports) : name_(std::move(name))
    {
        Modules::RegisterFake(name_, std::move(exports));
    }
    ~FakeModule() { Modules::RemoveFake(name_); }
    FakeModule(const FakeModule &) = delete;
    FakeModule &operator=(const FakeModule &) = delete;

private:
    std::string name_;
};

} // namespace win32

#pragma GCC visibility pop
