/*
 * Turns the profile beside a module into a camera to bind, and hands the mapper two new property
 * pages for it on each call. Make only reads the profile; the bridge is loaded by the first
 * AddPages that needs it. AddPages takes the lock, finds or makes the calling thread's binding,
 * stores the new pages there and then passes their handles to the mapper's callback. The pages are
 * built on the bridge and the binding's handle, so they must be released before either.
 */
#include "camera/vfwext/settings_extension.h"

#include <QFileInfo>

#include "camera/pages/page_text.h"
#include "camera/vfwext/device_settings_variant.h"
#include "platform/core/codepage.h"
#include "platform/core/profile.h"
#include "platform/win32/modules.h"

namespace vfwext {

namespace {

std::optional<QByteArray> ProfileValue(const QString &path, const QString &key)
{
    // The size counts the ending null, so 128 leaves at most 127 characters: a name of 200 is cut
    // to its first 127.
    const QString value = core::ReadProfileString(path, QStringLiteral("USB_CAMERA"), key, QStringLiteral("NULL"),
                                                  DescriptionMax + 1);
    // "NULL" is the default, and a camera named so is none.
    if (value.isEmpty() || value.startsWith(QLatin1String("NULL")))
        return std::nullopt;
    return core::ToAnsi(value);
}

} // namespace

std::optional<CameraProfile> ReadCameraProfile(const QString &profilePath)
{
    const auto name = ProfileValue(profilePath, QStringLiteral("DEVICE_NAME"));
    if (!name)
        return std::nullopt;
    const auto key = ProfileValue(profilePath, QStringLiteral("VID_PID"));
    if (!key)
        return std::nullopt;
    return CameraProfile{*name, *key};
}

QString WithExtension(const QString &modulePath, const QString &extension)
{
    const QFileInfo info(modulePath);
    const QString suffix = info.suffix();
    // The extra 1 is the dot: "/lib/libRvcamVx.so" loses three characters before ".pro" is added.
    const QString base = suffix.isEmpty() ? modulePath : modulePath.left(modulePath.size() - suffix.size() - 1);
    return base + '.' + extension;
}

std::unique_ptr<SettingsExtension> SettingsExtension::Make(const QString &modulePath)
{
    if (modulePath.isEmpty())
        return nullptr;
    auto profile = ReadCameraProfile(WithExtension(modulePath, QStringLiteral("pro")));
    if (!profile)
        return nullptr;
    return std::unique_ptr<SettingsExtension>(
        new SettingsExtension(std::move(*profile), pages::ModuleLocalizationPath(modulePath)));
}

SettingsExtension::~SettingsExtension()
{
    // Pages go first because they were made with the handle that Reset then gives up.
    for (Binding &b : bindings_) {
        b.deviceSettings.clear();
        b.antiFlicker.clear();
        source_.bridge->Reset(b.handle);
    }
}

SettingsExtension::BridgeSource SettingsExtension::LoadBridge()
{
    BridgeSource source;
    source.bridge = pages::LoadBridge(pages::BridgeModuleName);
    if (!source.bridge)
        return source;
    // The pages' bridge binds by the exact name; this library by containment.
    HMODULE module = win32::LoadLibraryA(pages::BridgeModuleName.c_str());
    // The bound entry point stays good only while the bridge keeps the module loaded, so the two
    // travel together in one BridgeSource.
    if (module != nullptr) {
        win32::Bind(module, rvcamif::exports::UseCamera, source.useCamera);
        // The pages' bridge holds its own load of the module.
        win32::FreeLibrary(module);
    }
    return source;
}

SettingsExtension::Binding *SettingsExtension::BindingOfThisThread()
{
    const std::thread::id self = std::this_thread::get_id();
    for (Binding &b : bindings_)
        if (b.thread == self)
            return &b;
    // A failed load is not remembered; the next call tries again. A binding needs both halves, so
    // the source is never replaced while a binding exists.
    if (!source_.bridge || !source_.useCamera)
        source_ = LoadBridge();
    if (!source_.bridge || !source_.useCamera)
        return nullptr;
    pages::BridgeHandle handle = source_.bridge->Init();
    if (handle == nullptr)
        return nullptr;
    // A handle that found no camera is not yet in bindings_, where the destructor would look for
    // it, so it is reset here.
    if (source_.useCamera(handle, profile_.deviceName.constData(), profile_.vidPid.constData(), 0) != 0) {
        source_.bridge->Reset(handle);
        return nullptr;
    }
    bindings_.push_back({handle, self, {}, {}});
    // The pointer holds until the next push_back, so it is used only under the caller's lock.
    return &bindings_.back();
}

bool SettingsExtension::AddHandle(dialogs::DialogModel &page, unsigned textIndex, sheets::LPFNADDPROPSHEETPAGE addPage,
                                  sheets::LPARAM lParam)
{
    // The record holds only a pointer to these bytes, so the title must live until the page handle
    // has been made.
    const QByteArray title = core::ToAnsi(pages::PageText(localizationPath_, textIndex));
    sheets::PROPSHEETPAGEA record{
        sizeof(sheets::PROPSHEETPAGEA),          PageFlags, nullptr, page.Template().id, title.constData(),
        reinterpret_cast<sheets::LPARAM>(&page), nullptr,   nullptr};
    sheets::HPROPSHEETPAGE handle = sheets::CreatePropertySheetPageA(&record);
    if (handle == nullptr)
        return false;
    addPage(handle, lParam);
    return true;
}

uint32_t SettingsExtension::AddPages(sheets::LPFNADDPROPSHEETPAGE addPage, sheets::LPARAM lParam)
{
    if (addPage == nullptr)
        return 0;
    const std::lock_guard lock(mutex_);
    Binding *binding = BindingOfThisThread();
    if (binding == nullptr)
        return 0;
    // Each page is stored before its handle is made, because the handle carries the page's
    // address; the unique_ptr keeps that address when the vectors grow.
    binding->deviceSettings.push_back(
        std::make_unique<pages::DeviceSettingsPage>(*source_.bridge, binding->handle, localizationPath_,
                                                    VariantDeviceSettingsTemplate(), VariantDeviceSettingsRows()));
    binding->antiFlicker.push_back(
        std::make_unique<pages::AntiFlickerPage>(*source_.bridge, binding->handle, localizationPath_));
    if (!AddHandle(*binding->deviceSettings.back(), 0, addPage, lParam) ||
        !AddHandle(*binding->antiFlicker.back(), 2, addPage, lParam))
        return 0;
    return PagesAdded;
}

} // namespace vfwext
