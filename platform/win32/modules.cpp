/*
 * Gives out counted handles to modules that are either fake export tables or real shared
 * libraries, and looks up their exports and paths. Module names go through FoldedName first, so
 * loads, fakes and paths meet under one key. LoadLibraryA adds a Module or raises its count,
 * GetProcAddress and GetModuleFileNameA look the handle up in the list, and FreeLibrary drops the
 * Module when its count reaches zero. One Loader holds all of this, guarded by its mutex.
 */
#include "platform/win32/modules.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/win32/folders.h"
#include "platform/win32/last_error.h"
#include "platform/win32/library_files.h"

namespace win32 {

namespace {

struct Module {
    std::string name;
    int loads = 0;
    // A fake's exports are copied at its first load, so that replacing or
    // removing the fake does not change a module in use.
    std::optional<Modules::Exports> fake;
    void *library = nullptr;
};

struct Loader {
    std::mutex mutex;
    std::map<std::string, Modules::Exports> fakes;
    std::vector<std::filesystem::path> folders;
    // Held by pointer so that a Module keeps its address, which is its handle, when the vector
    // grows or an earlier entry is erased.
    std::vector<std::unique_ptr<Module>> modules;
    std::map<std::string, std::string> paths;
    std::string programPath;
};

Loader &loader()
{
    static Loader l;
    return l;
}

// Folds just the ASCII letters, whatever the locale; other bytes stay as they are.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return text;
}

// "C:\x\Vfwwdm32" -> "vfwwdm32.dll"
std::string FoldedName(std::string_view name)
{
    const size_t cut = name.find_last_of("\\/:");
    std::string base = Lower(std::string(cut == std::string_view::npos ? name : name.substr(cut + 1)));
    // The dot is looked for after the folder is cut off, so one in a folder's name does not count
    // as an extension.
    if (base.find('.') == std::string::npos)
        base += ".dll";
    return base;
}

// The running program as user mode names it when no host set a path: its
// file in the system folder, where setup puts the package's programs, with
// ".exe" where the file has no extension ("RvcamCf" -> "...\\RvcamCf.exe").
std::string InstalledProgramPath()
{
    std::error_code error;
    std::string name = std::filesystem::read_symlink("/proc/self/exe", error).filename().string();
    if (name.find('.') == std::string::npos)
        name += ".exe";
    char folder[MAX_PATH];
    GetSystemDirectoryA(folder, sizeof(folder));
    return std::string(folder) + "\\" + name;
}

// Compares the handle with the listed addresses and does not follow it, so a value that matches
// none gives null. The caller must hold the mutex for as long as it uses the result, as
// FreeLibrary may destroy the Module.
Module *find(Loader &l, HMODULE handle)
{
    for (const auto &m : l.modules) {
        if (reinterpret_cast<HMODULE>(m.get()) == handle)
            return m.get();
    }
    return nullptr;
}

} // namespace

HMODULE LoadLibraryA(LPCSTR name)
{
    if (name == nullptr || *name == '\0') {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    const std::string folded = FoldedName(name);
    Loader &l = loader();
    const std::lock_guard lock(l.mutex);
    // A module in use wins over the fakes: one registered since under its name takes effect at the
    // next first load.
    for (const auto &m : l.modules) {
        if (m->name == folded) {
            ++m->loads;
            return reinterpret_cast<HMODULE>(m.get());
        }
    }
    auto module = std::make_unique<Module>();
    module->name = folded;
    module->loads = 1;
    // A fake, else the shared library of the module's base name, with or
    // without "lib".
    if (const auto fake = l.fakes.find(folded); fake != l.fakes.end())
        module->fake = fake->second;
    else
        module->library = OpenLibraryFile(folded.substr(0, folded.rfind('.')), l.folders, LibPrefix::Allowed);
    // A fake with an empty table is still a module; what counts is that one was registered.
    if (!module->fake && module->library == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    l.modules.push_back(std::move(module));
    return reinterpret_cast<HMODULE>(l.modules.back().get());
}

FARPROC GetProcAddress(HMODULE handle, LPCSTR name)
{
    Loader &l = loader();
    const std::lock_guard lock(l.mutex);
    const Module *module = find(l, handle);
    if (module == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    FARPROC entry = nullptr;
    // A null name passes both branches by and ends as ERROR_PROC_NOT_FOUND. A fake's export names
    // are matched with their case.
    if (name != nullptr && module->fake) {
        if (const auto it = module->fake->find(name); it != module->fake->end())
            entry = it->second;
    } else if (name != nullptr) {
        entry = reinterpret_cast<FARPROC>(dlsym(module->library, name));
    }
    if (entry == nullptr)
        SetLastError(ERROR_PROC_NOT_FOUND);
    return entry;
}

BOOL FreeLibrary(HMODULE handle)
{
    Loader &l = loader();
    const std::lock_guard lock(l.mutex);
    Module *module = find(l, handle);
    if (module == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    // The library is closed while the Module that holds it still exists; erasing the list entry
    // destroys the Module and ends the handle.
    if (--module->loads == 0) {
        if (module->library != nullptr)
            dlclose(module->library);
        std::erase_if(l.modules, [module](const auto &m) { return m.get() == module; });
    }
    return TRUE;
}

HMODULE GetModuleHandleA(LPCSTR name)
{
    Loader &l = loader();
    const std::lock_guard lock(l.mutex);
    // The loader's own address serves as the program's handle. GetModuleFileNameA knows it, but it
    // is not in the list, so GetProcAddress and FreeLibrary refuse it.
    if (name == nullptr)
        return reinterpret_cast<HMODULE>(&l);
    const std::string folded = FoldedName(name);
    for (const auto &m : l.modules) {
        if (m->name == folded)
            return reinterpret_cast<HMODULE>(m.get());
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

DWORD GetModuleFileNameA(HMODULE handle, LPSTR buffer, DWORD size)
{
    std::string path;
    {
        Loader &l = loader();
        const std::lock_guard lock(l.mutex);
        if (handle == nullptr || handle == reinterpret_cast<HMODULE>(&l)) {
            path = l.programPath.empty() ? InstalledProgramPath() : l.programPath;
        } else {
            const Module *module = find(l, handle);
            if (module == nullptr) {
                SetLastError(ERROR_MOD_NOT_FOUND);
                return 0;
            }
            const auto it = l.paths.find(module->name);
            path = it != l.paths.end() ? it->second : std::string();
            // No path set and an empty one set lead alike to the system folder.
            if (path.empty()) {
                char folder[MAX_PATH];
                GetSystemDirectoryA(folder, sizeof(folder));
                path = std::string(folder) + "\\" + module->name;
            }
        }
    }
    if (buffer == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The terminator needs a place too: 31 characters fit in 32 bytes, while a buffer of 8 gets 7
    // of them, a terminator and the result 8.
    if (path.size() + 1 > size) {
        std::memcpy(buffer, path.data(), size - 1);
        buffer[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

void Modules::SetModulePath(const std::string &name, const std::string &userPath)
{
    Loader &l = loader();
    const std::lock_guard lock(l.mutex);
    // Kept by name, so a path can be set before the module is loaded and outlasts its unloading.
    l.paths[FoldedName(name)] = userPath;
}

void Modules::SetProgramPath(const std::string &userPath)
{
    Loader &l = loader();
    const std::lock_guard lock(l.mutex);
    l.programPath = userPath;
}

void Modules::RegisterFake(const std::string &name, Exports exports)
{
    Loader &l = loader();
    const std::lock_guard lock(l.mutex);
    l.fakes[FoldedName(name)] = std::move(exports);
}

void Modules::RemoveFake(const std::string &name)
{
    Loader &l = loader();
    const std::lock_guard lock(l.mutex);
    l.fakes.erase(FoldedName(name));
}

void Modules::AddSearchFolder(const std::filesystem::path &folder)
{
    Loader &l = loader();
    const std::lock_guard lock(l.mutex);
    l.folders.push_back(folder);
}

std::map<std::string, int> Modules::Loaded()
{
    Loader &l = loader();
    const std::lock_guard lock(l.mutex);
    std::map<std::string, int> out;
    for (const auto &m : l.modules)
        out[m->name] = m->loads;
    return out;
}

} // namespace win32
