// A resource module that the loader's tests find by name in their folder.

#include "platform/win32/resource_modules.h"

extern "C" RESOURCE_MODULE_EXPORT const win32::ResourceTable *ResourceModuleTable()
{
    using win32::ResourceControlKind;
    static const win32::ResourceString strings[] = {{7, "From the file"}};
    static const win32::ResourceControl controls[] = {
        {1, ResourceControlKind::PushButton, "OK", 10, 20, 50, 14, false, win32::ResourceTextAlign::Center}};
    static const win32::ResourceDialog dialogs[] = {{100, "Test", 120, 60, "MS Sans Serif", 8, controls, 1}};
    static const win32::ResourceTable table = {win32::RESOURCE_TABLE_VERSION, strings, 1, dialogs, 1};
    return &table;
}
