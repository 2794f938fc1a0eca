/*
 * Opens windows by name: a fixed table maps each name to a factory that builds the window. A modal
 * open builds a window that is destroyed on return, while a modeless one stays in a static map
 * under its name, so that later opens show the same instance until CloseModeless empties the map.
 */
#include "window_catalog.h"

#include "frm_about.h"
#include "frm_device_setup.h"
#include "frm_images_setting.h"
#include "frm_mail_server.h"
#include "frm_password.h"

#include "forms/msgbox.h"
#include "forms/show.h"

#include <functional>
#include <map>
#include <memory>

namespace desk {

namespace {

using Factory = std::function<std::unique_ptr<forms::Window>()>;

template <class W>
Factory Make()
{
    return [] { return std::make_unique<W>(); };
}

const std::map<QString, Factory> &Catalog()
{
    static const std::map<QString, Factory> catalog{
        {QStringLiteral("frmAbout"), Make<FrmAbout>()},
        {QStringLiteral("frmDeviceSetup"), Make<frmDeviceSetup>()},
        {QStringLiteral("FrmImagesSetting"), Make<FrmImagesSetting>()},
        {QStringLiteral("FrmMailServer"), Make<FrmMailServer>()},
        {QStringLiteral("FrmPassword"), Make<FrmPassword>()},
    };
    return catalog;
}

std::map<QString, std::unique_ptr<forms::Window>> &Modeless()
{
    static std::map<QString, std::unique_ptr<forms::Window>> windows;
    return windows;
}

void NotAvailable()
{
    forms::MsgBox(NotAvailableMessage, forms::vbInformation);
}

} // namespace

bool HasWindow(const QString &name)
{
    return Catalog().count(name) != 0;
}

void OpenModal(const QString &name, QWidget *owner)
{
    auto it = Catalog().find(name);
    if (it == Catalog().end())
        return NotAvailable();
    std::unique_ptr<forms::Window> window = it->second();
    forms::ShowModal(*window, owner);
}

void OpenModeless(const QString &name)
{
    auto &open = Modeless()[name];
    if (!open) {
        auto it = Catalog().find(name);
        if (it == Catalog().end()) {
            // The lookup by operator[] has already put an empty entry under this name, so it is
            // taken out again; open dangles from here on, hence the immediate return.
            Modeless().erase(name);
            return NotAvailable();
        }
        open = it->second();
    }
    forms::ShowModeless(*open);
}

void CloseModeless()
{
    // Loaded windows are unloaded while the map still owns them; clear() then destroys the
    // instances, loaded or not.
    for (auto &[name, window] : Modeless())
        if (window && window->IsLoaded())
            window->Unload();
    Modeless().clear();
}

} // namespace desk
