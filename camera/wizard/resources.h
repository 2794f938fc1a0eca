#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "platform/dialogs/dialog_template.h"

namespace wizard {

// The ids the wizard's resource module must hold.
constexpr int IDD_WIZARD_FRAME = 102;
constexpr int IDD_ANTI_FLICKER = 103;
constexpr int IDD_WAIT_BOX = 110;
constexpr int IDS_CAPTION = 1;     // one "%s" for the product name
constexpr int IDS_CAMERA_LOST = 2; // asked with OK and Cancel
constexpr int IDS_NO_CAMERA = 3;

constexpr int IDC_CLOSE = 1000;
constexpr int IDC_BACK = 1001;
constexpr int IDC_NEXT = 1002;
constexpr int IDC_PREVIEW = 1003;
constexpr int IDC_PAGE_HOST = 1004;
constexpr int IDC_FLICKER_SWITCH = 1010;

// The wizard's dialogs and texts, which come from an outside resource
// module; the program holds none of its own.
class Resources {
public:
    virtual ~Resources() = default;
    // Null, and empty, for ids the module lacks.
    virtual const dialogs::DialogTemplate *Dialog(int id) const = 0;
    virtual QString String(int id) const = 0;
};

// Loads the module of that file name; null when it cannot be loaded.
using ResourceLoader = std::function<std::unique_ptr<Resources>(const std::string &moduleName)>;

constexpr const char *ResourceModule = "RvcamCf.crl";

} // namespace wizard

namespace wizard {

// The loader over the platform's resource modules.
ResourceLoader PlatformResourceLoader();

} // namespace wizard
