#pragma once

// Resource-only modules: the dialog templates and strings a program loads
// from a file beside it (the ".crl" modules), so that a translated module
// changes the texts without a new program.
//
// Format. A resource module is a shared library named for the module with
// ".so" added ("RvcamPn.crl" is the file "RvcamPn.crl.so", matched without
// regard to case) that exports one C function, ResourceModuleTable, returning
// its table. The table is plain constant data: strings by number and dialog
// templates by number, texts in the ANSI code page (Windows-1252), places in
// dialog units. Nothing of the module runs but that one function.
//
//   extern "C" RESOURCE_MODULE_EXPORT const win32::ResourceTable *ResourceModuleTable()
//   {
//       static const win32::ResourceString strings[] = {{1200, "Launch"}};
//       static const win32::ResourceTable table = {win32::RESOURCE_TABLE_VERSION, strings, 1, nullptr, 0};
//       return &table;
//   }
//
// The loader searches the executable's folder, then the folders added to
// it. Tests may register a table under a module name instead.

#include <filesystem>
#include <string>

#include "platform/win32/last_error.h"
#include "platform/win32/types.h"

#define RESOURCE_MODULE_EXPORT __attribute__((visibility("default")))

#pragma GCC visibility push(default)

namespace win32 {

constexpr DWORD RESOURCE_TABLE_VERSION = 1;

// Matches dialogs::ControlKind one to one.
enum class ResourceControlKind : int {
    Text,
    ValueBox,
    BlackFrame,
    GroupBox,
    PushButton,
    CheckBox,
    RadioButton,
    Trackbar,
};

enum class ResourceTextAlign : int { Left, Right, Center };

struct ResourceControl {
    int id;
    ResourceControlKind kind;
    const char *text;
    short x, y, cx, cy;
    bool disabled;
    ResourceTextAlign align;
};

struct ResourceDialog {
    int id;
    const char *caption;
    short cx, cy;
    const char *fontFace;
    int fontPoints;
    const ResourceControl *controls;
    int controlCount;
};

struct ResourceString {
    UINT id;
    const char *text;
};

struct ResourceTable {
    DWORD version;
    const ResourceString *strings;
    int stringCount;
    const ResourceDialog *dialogs;
    int dialogCount;
};

using ResourceTableFunction = const ResourceTable *(*)();
constexpr const char *RESOURCE_TABLE_EXPORT = "ResourceModuleTable";

// Null with ERROR_MOD_NOT_FOUND when no file or registered table has the
// name, or with ERROR_BAD_FORMAT when the file has no table of this version.
// Each load counts; the module goes when its last load is freed.
HINSTANCE LoadResourceModule(LPCSTR name);
BOOL FreeResourceModule(HINSTANCE module);

// The string into buffer, cut to size - 1 bytes and terminated; its length.
// 0 with ERROR_RESOURCE_NAME_NOT_FOUND when the module has no such string,
// ERROR_INVALID_HANDLE for a handle that is no loaded resource module.
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size);
// The dialog template, valid while the module is loaded; null as above.
const ResourceDialog *FindDialogResource(HINSTANCE module, int id);

class ResourceModules {
public:
    static void AddSearchFolder(const std::filesystem::path &folder);
    // A table a load of the name gives until it is removed.
    static void RegisterTable(const std::string &name, const ResourceTable *table);
    static void RemoveTable(const std::string &name);
    static int LoadedCount();
};

} // namespace win32

#pragma GCC visibility pop
