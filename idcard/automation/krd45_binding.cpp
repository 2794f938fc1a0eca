/*
 * Calls the card library through function pointers found at run time, so a missing library or
 * export is first noticed at a card call. Each override hands Call its own slot and export; on an
 * empty slot Call has Bind load the library, if need be, and look the export up. Later calls go
 * straight through the slot.
 */
#include "idcard/automation/krd45_binding.h"

#include "idcard/automation/automation_errors.h"
#include "idcard/contracts/krd45_exports.h"

#include <dlfcn.h>

namespace lectora {
namespace {

// Never unloaded: the library's state must live as long as the process.
class DlKrd45 : public Krd45Api {
public:
    explicit DlKrd45(std::string name) : name_(std::move(name)) {}

    int16_t Init(int32_t a, int32_t b) override { return Call(init_, krd45::exports::SCRInit, a, b); }
    int16_t Close(int32_t h) override { return Call(close_, krd45::exports::SCRClose, h); }
    int16_t ResetCard(int32_t h) override { return Call(reset_, krd45::exports::SCRResetCard, h); }
    int16_t GetCardStatus(int32_t h) override { return Call(status_, krd45::exports::SCRGetCardStatus, h); }
    int16_t GetJPNCardInfo(int32_t h, JPNCardInfo *r) override
    {
        return Call(jpn_, krd45::exports::SCRGetJPNCardInfo, h, r);
    }
    int16_t GetJPJCardInfo(int32_t h, JPJCardInfo *r) override
    {
        return Call(jpj_, krd45::exports::SCRGetJPJCardInfo, h, r);
    }
    int16_t GetIMMCardInfo(int32_t h, IMMCardInfo *r) override
    {
        return Call(imm_, krd45::exports::SCRGetIMMCardInfo, h, r);
    }
    int16_t GetPhotoImage(int32_t h, PhotoImage *r) override
    {
        return Call(photo_, krd45::exports::SCRGetPhotoImage, h, r);
    }
    int16_t GetMepsBalance(int32_t h, MepsBalance *r) override
    {
        return Call(meps_, krd45::exports::SCRGetMepsBalance, h, r);
    }

private:
    template <typename Fn, typename... Args>
    int16_t Call(Fn *&slot, const win32::Export<Fn> &exported, Args... args)
    {
        if (!slot)
            Bind(exported, slot);
        // Only the low 16 bits are kept, as a signed number: 65535 would come back as -1.
        return int16_t(slot(args...));
    }

    // Beside this library first: a search from here by $ORIGIN alone is lost
    // when a sanitizer's dlopen stands between, as the caller is then not us.
    void *Load() const
    {
        Dl_info self{};
        // BindKrd45 lies in this library, so its address leads dladdr to this library's file. A
        // name with a slash is already a path and skips the step.
        if (name_.find('/') == std::string::npos && ::dladdr(reinterpret_cast<void *>(&BindKrd45), &self) &&
            self.dli_fname) {
            const std::string own = self.dli_fname;
            // From "/opt/app/libx.so", the name "libKRD45.so" gives "/opt/app/libKRD45.so". With
            // no slash, rfind's npos plus one wraps to 0 and the bare name remains.
            const std::string beside = own.substr(0, own.rfind('/') + 1) + name_;
            if (void *handle = ::dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL))
                return handle;
        }
        return ::dlopen(name_.c_str(), RTLD_NOW | RTLD_LOCAL);
    }

    template <typename Fn>
    void Bind(const win32::Export<Fn> &exported, Fn *&slot)
    {
        // A failed load leaves library_ null, so the next call tries again; a handle once obtained
        // serves all the exports.
        if (!library_)
            library_ = Load();
        if (!library_)
            throw core::RuntimeError(core::errors::FileNotFound,
                                     QStringLiteral("File not found: %1").arg(QString::fromStdString(name_)));
        if (!win32::BindOpened(library_, exported, slot))
            throw core::RuntimeError(DllFunctionNotFound,
                                     QStringLiteral("Can't find DLL entry point %1 in %2")
                                         .arg(QLatin1String(exported.name), QString::fromStdString(name_)));
    }

    std::string name_;
    void *library_ = nullptr;
    // Null means not looked up yet. decltype takes only the declared type, so these lines need no
    // link to the card library.
    decltype(&SCRInit) init_ = nullptr;
    decltype(&SCRClose) close_ = nullptr;
    decltype(&SCRResetCard) reset_ = nullptr;
    decltype(&SCRGetCardStatus) status_ = nullptr;
    decltype(&SCRGetJPNCardInfo) jpn_ = nullptr;
    decltype(&SCRGetJPJCardInfo) jpj_ = nullptr;
    decltype(&SCRGetIMMCardInfo) imm_ = nullptr;
    decltype(&SCRGetPhotoImage) photo_ = nullptr;
    decltype(&SCRGetMepsBalance) meps_ = nullptr;
};

} // namespace

// Loads nothing yet, so a wrong name passes here. Each call makes an object with its own slots.
std::shared_ptr<Krd45Api> BindKrd45(const std::string &libraryName) { return std::make_shared<DlKrd45>(libraryName); }

} // namespace lectora
