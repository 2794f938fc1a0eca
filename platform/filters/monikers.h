#pragma once

// The parts of a category's enumeration that do not depend on where the
// devices are: a moniker per device, with a property bag that answers
// "FriendlyName" (a device whose name cannot be read answers nothing) and a
// bind to its filter, and the enumerator over a list of them.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/filters/interfaces.h"

#pragma GCC visibility push(default)

namespace filters {

using FilterFactory = std::function<HRESULT(const GUID &wanted, void **out)>;

class DeviceMoniker : public com::Object<IMoniker> {
public:
    DeviceMoniker(std::optional<std::u16string> friendlyName, FilterFactory bind)
        : friendlyName_(std::move(friendlyName)), bind_(std::move(bind))
    {
    }
    HRESULT BindToObject(void *context, IMoniker *left, const GUID &wanted, void **out) override;
    HRESULT BindToStorage(void *context, IMoniker *left, const GUID &wanted, void **out) override;

private:
    std::optional<std::u16string> friendlyName_;
    FilterFactory bind_;
};

class MonikerList : public com::Object<IEnumMoniker> {
public:
    explicit MonikerList(std::vector<com::Ptr<IMoniker>> monikers) : monikers_(std::move(monikers)) {}
    HRESULT Next(ULONG count, IMoniker **out, ULONG *fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;

private:
    std::vector<com::Ptr<IMoniker>> monikers_;
    size_t next_ = 0;
};

// The answer of CreateClassEnumerator for a list: S_FALSE and nothing when
// it is empty.
HRESULT Enumerate(std::vector<com::Ptr<IMoniker>> monikers, IEnumMoniker **out);

} // namespace filters

#pragma GCC visibility pop
