/*
 * Reads dialogs and strings out of a resource module and hands them over in the dialog layer's own
 * types. The loader loads a module by name and gives its handle to a ModuleResources, which frees
 * it when destroyed. Dialogs are converted on first request and kept, while strings are read
 * afresh on each call.
 */
#include "camera/wizard/resources.h"

#include <map>

#include "platform/core/codepage.h"
#include "platform/win32/resource_modules.h"

namespace wizard {

namespace {

// A loaded resource module's dialogs and strings, its templates made once
// as the dialog layer reads them.
class ModuleResources : public Resources {
public:
    explicit ModuleResources(HINSTANCE module) : module_(module) {}
    ~ModuleResources() override { win32::FreeResourceModule(module_); }

    const dialogs::DialogTemplate *Dialog(int id) const override
    {
        auto made = dialogs_.find(id);
        if (made != dialogs_.end())
            return &made->second;
        // An id the module lacks is not remembered, so asking again searches the module again.
        const win32::ResourceDialog *d = win32::FindDialogResource(module_, id);
        if (d == nullptr)
            return nullptr;
        dialogs::DialogTemplate t;
        t.id = d->id;
        t.caption = Text(d->caption);
        t.size = QSize(d->cx, d->cy);
        t.fontFace = Text(d->fontFace);
        t.fontPoints = d->fontPoints;
        for (int i = 0; i < d->controlCount; ++i) {
            const win32::ResourceControl &c = d->controls[i];
            // The module's control kinds and alignments are the dialog layer's, one to one.
            t.controls.push_back({c.id, static_cast<dialogs::ControlKind>(c.kind), Text(c.text),
                                  QRect(c.x, c.y, c.cx, c.cy), c.disabled, static_cast<dialogs::TextAlign>(c.align)});
        }
        // Map nodes do not move when others are added, so the returned pointer stays valid for as
        // long as this object lives.
        return &dialogs_.emplace(id, std::move(t)).first->second;
    }
    QString String(int id) const override
    {
        char text[260];
        const int length = win32::LoadStringA(module_, UINT(id), text, sizeof text);
        // Passing the length converts exactly the bytes loaded; zero or less gives an empty
        // string.
        return length > 0 ? core::FromAnsi(QByteArray(text, length)) : QString();
    }

private:
    static QString Text(const char *ansi) { return ansi ? core::FromAnsi(QByteArray(ansi)) : QString(); }

    HINSTANCE module_;
    mutable std::map<int, dialogs::DialogTemplate> dialogs_;
};

} // namespace

ResourceLoader PlatformResourceLoader()
{
    return [](const std::string &name) -> std::unique_ptr<Resources> {
        HINSTANCE module = win32::LoadResourceModule(name.c_str());
        if (module == nullptr)
            return nullptr;
        return std::make_unique<ModuleResources>(module);
    };
}

} // namespace wizard
