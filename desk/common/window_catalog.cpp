/*
 * Keeps two maps keyed by window name, one of factories and one of the modeless windows held for
 * reuse. MakeWindow and OpenModal build a fresh window from the factory, while OpenModeless keeps
 * what it builds until CloseModeless lets it go. A name without a factory ends in a message box,
 * not in an error.
 */
#include "desk/common/window_catalog.h"

#include "desk/base/pass_over.h"

#include "platform/core/runtime_error.h"
#include "platform/forms/msgbox.h"
#include "platform/forms/show.h"
#include "platform/forms/window.h"

#include <map>

namespace desk {

namespace {

std::map<QString, WindowFactory> &Catalog()
{
    // Built at the first call, so a registration during static initialisation finds it ready.
    static std::map<QString, WindowFactory> catalog;
    return catalog;
}

std::map<QString, std::unique_ptr<forms::Window>> &Modeless()
{
    static std::map<QString, std::unique_ptr<forms::Window>> windows;
    return windows;
}

void NotAvailable() { forms::MsgBox(NotAvailableMessage, forms::VbInformation); }

} // namespace

void RegisterWindow(const QString &name, WindowFactory factory) { Catalog()[name] = std::move(factory); }

void ClearWindowCatalog() { Catalog().clear(); }

bool HasWindow(const QString &name) { return Catalog().count(name) != 0; }

core::RuntimeError WrongWindowFace() { return core::RuntimeError(13, QStringLiteral("Type mismatch")); }

std::unique_ptr<forms::Window> MakeWindow(const QString &name)
{
    auto it = Catalog().find(name);
    if (it == Catalog().end()) {
        NotAvailable();
        return nullptr;
    }
    return it->second();
}

void OpenModal(const QString &name, QWidget *owner)
{
    if (std::unique_ptr<forms::Window> window = MakeWindow(name))
        forms::ShowModal(*window, owner);
}

void OpenModeless(const QString &name)
{
    // operator[] puts an empty entry in for a new name, so the branch without a factory has to
    // erase it again.
    auto &open = Modeless()[name];
    if (!open) {
        auto it = Catalog().find(name);
        if (it == Catalog().end()) {
            Modeless().erase(name);
            return NotAvailable();
        }
        open = it->second();
    }
    forms::ShowModeless(*open);
}

void CloseModeless()
{
    // The windows go whatever their unload does, so none outlives the program.
    std::map<QString, std::unique_ptr<forms::Window>> windows;
    // Taken out first, so an unload that reaches Modeless() cannot change the map this loop walks.
    windows.swap(Modeless());
    for (auto &entry : windows) {
        std::unique_ptr<forms::Window> &window = entry.second;
        PassOver([&] {
            if (window && window->IsLoaded())
                window->Unload();
        });
    }
}

} // namespace desk
