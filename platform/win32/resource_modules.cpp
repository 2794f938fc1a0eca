/*
 * Loads resource modules by name, counts their loads and looks up strings and dialogs in their
 * tables. A name is first folded to a lower-case file name, then sought among the loaded modules,
 * the registered tables and last the library files. The handle given out is the address of the
 * module's entry, and each later call searches the list for it. All of this state sits in one
 * registry behind one lock.
 */
#include "platform/win32/resource_modules.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32/last_error.h"
#include "platform/win32/library_files.h"

namespace win32 {
namespace {

// Held by unique_ptr in the list, because its address is the caller's handle and must not move
// when the list grows. library stays null when the table was registered and not read from a file.
struct ResourceModule {
    std::string name; // folded
    void *library = nullptr;
    const ResourceTable *table = nullptr;
    int loads = 0;
};

struct Registry {
    std::mutex lock;
    std::vector<std::filesystem::path> folders;
    std::map<std::string, const ResourceTable *> tables;
    std::vector<std::unique_ptr<ResourceModule>> modules;
};

Registry &registry()
{
    static Registry r;
    return r;
}

// "C:\dir\RvcamPn.CRL" -> "rvcampn.crl"
std::string Folded(std::string_view name)
{
    // A colon also ends the folder part, so "C:x.crl" gives "x.crl".
    const size_t cut = name.find_last_of("\\/:");
    std::string base(cut == std::string_view::npos ? name : name.substr(cut + 1));
    // Only A to Z are changed, whatever the locale; other bytes stay as they are.
    std::transform(base.begin(), base.end(), base.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return base;
}

// Call with the lock held. The handle is only compared with known addresses and never followed, so
// a stale or foreign value gives null.
ResourceModule *find(Registry &r, HINSTANCE handle)
{
    for (const auto &m : r.modules) {
        if (reinterpret_cast<HINSTANCE>(m.get()) == handle)
            return m.get();
    }
    return nullptr;
}

// The lock is released on return, so the caller must keep its load of the module for as long as it
// reads the table.
const ResourceTable *TableOf(HINSTANCE module)
{
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    ResourceModule *m = find(r, module);
    if (m == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return m->table;
}

} // namespace

HINSTANCE LoadResourceModule(LPCSTR name)
{
    if (name == nullptr || *name == '\0') {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    const std::string key = Folded(name);
    // A loaded module wins over a table registered since; the new table is seen only after the
    // last load is freed.
    for (const auto &m : r.modules) {
        if (m->name == key) {
            ++m->loads;
            return reinterpret_cast<HINSTANCE>(m.get());
        }
    }
    auto module = std::make_unique<ResourceModule>();
    module->name = key;
    if (auto table = r.tables.find(key); table != r.tables.end()) {
        module->table = table->second;
    } else {
        module->library = OpenLibraryFile(key, r.folders, LibPrefix::No);
        if (module->library == nullptr) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        auto function = reinterpret_cast<ResourceTableFunction>(dlsym(module->library, RESOURCE_TABLE_EXPORT));
        // A library without the export ends up with a null table and fails below like one of
        // another version.
        module->table = function != nullptr ? function() : nullptr;
    }
    if (module->table == nullptr || module->table->version != RESOURCE_TABLE_VERSION) {
        // The entry isn't in the list yet and frees itself, but the library it opened has to be
        // closed by hand.
        if (module->library != nullptr)
            dlclose(module->library);
        SetLastError(ERROR_BAD_FORMAT);
        return nullptr;
    }
    module->loads = 1;
    r.modules.push_back(std::move(module));
    return reinterpret_cast<HINSTANCE>(r.modules.back().get());
}

BOOL FreeResourceModule(HINSTANCE handle)
{
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    ResourceModule *m = find(r, handle);
    if (m == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    // Two loads of one name share a handle and need two frees. After the last one the handle is
    // unknown to every call here.
    if (--m->loads == 0) {
        if (m->library != nullptr)
            dlclose(m->library);
        std::erase_if(r.modules, [m](const auto &each) { return each.get() == m; });
    }
    return TRUE;
}

int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size)
{
    const ResourceTable *table = TableOf(module);
    if (table == nullptr)
        return 0;
    // Checked before size - 1 is made unsigned below: a size of 0 would turn into a huge limit.
    if (buffer == nullptr || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    for (int i = 0; i < table->stringCount; ++i) {
        if (table->strings[i].id != id || table->strings[i].text == nullptr)
            continue;
        // With a size of 4, "Launch" is cut to "Lau" and the result is 3.
        const size_t length = std::min(std::strlen(table->strings[i].text), static_cast<size_t>(size - 1));
        std::memcpy(buffer, table->strings[i].text, length);
        buffer[length] = '\0';
        return static_cast<int>(length);
    }
    buffer[0] = '\0';
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
}

const ResourceDialog *FindDialogResource(HINSTANCE module, int id)
{
    const ResourceTable *table = TableOf(module);
    if (table == nullptr)
        return nullptr;
    for (int i = 0; i < table->dialogCount; ++i) {
        if (table->dialogs[i].id == id)
            return &table->dialogs[i];
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

void ResourceModules::AddSearchFolder(const std::filesystem::path &folder)
{
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    r.folders.push_back(folder);
}

// Keeps the pointer and not a copy, so the table must outlive its use. A second table under the
// same folded name replaces the first for later loads.
void ResourceModules::RegisterTable(const std::string &name, const ResourceTable *table)
{
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    r.tables[Folded(name)] = table;
}

// Modules already loaded from the table keep pointing to it.
void ResourceModules::RemoveTable(const std::string &name)
{
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    r.tables.erase(Folded(name));
}

// Counts modules, not loads: a name loaded twice counts once.
int ResourceModules::LoadedCount()
{
    Registry &r = registry();
    std::lock_guard guard(r.lock);
    return static_cast<int>(r.modules.size());
}

} // namespace win32
