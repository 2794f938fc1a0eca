/*
 * Presents a list of devices as COM monikers. Enumerate wraps the list in a MonikerList, whose
 * Next, Skip and Reset share one position, and a moniker taken from it either runs its factory to
 * make the filter or hands out a fresh property bag with a copy of the device's name.
 */
#include "platform/filters/monikers.h"

namespace filters {

namespace {

class NameBag : public com::Object<IPropertyBag> {
public:
    explicit NameBag(std::optional<std::u16string> name) : name_(std::move(name)) {}

    HRESULT Read(const char16_t *name, com::VARIANT *value, void *) override
    {
        if (name == nullptr || value == nullptr)
            return com::E_POINTER;
        if (!name_ || std::u16string_view(name) != u"FriendlyName")
            return com::E_INVALIDARG;
        com::VariantClear(value);
        // The type tag is set only once the string exists, so a failed allocation leaves an empty
        // variant, not a string tag over a null pointer.
        value->bstrVal = com::SysAllocString(*name_);
        if (value->bstrVal == nullptr)
            return com::E_OUTOFMEMORY;
        value->vt = com::VT_BSTR;
        return com::S_OK;
    }

private:
    std::optional<std::u16string> name_;
};

} // namespace

HRESULT DeviceMoniker::BindToObject(void *, IMoniker *, const GUID &wanted, void **out)
{
    if (out == nullptr)
        return com::E_POINTER;
    *out = nullptr;
    return bind_(wanted, out);
}

HRESULT DeviceMoniker::BindToStorage(void *, IMoniker *, const GUID &wanted, void **out)
{
    if (out == nullptr)
        return com::E_POINTER;
    com::Ptr<IPropertyBag> bag(new NameBag(friendlyName_));
    return bag->QueryInterface(wanted, out);
}

HRESULT MonikerList::Next(ULONG count, IMoniker **out, ULONG *fetched)
{
    // A null count is accepted only for requests of at most one moniker, where the result code
    // alone tells whether the slot was filled.
    if (out == nullptr || (count > 1 && fetched == nullptr))
        return com::E_POINTER;
    ULONG given = 0;
    // With 3 monikers and next_ at 2, a request for 4 fills one slot, reports 1 and returns
    // S_FALSE. The caller owns a reference to each one given.
    for (; given < count && next_ < monikers_.size(); ++given, ++next_) {
        out[given] = monikers_[next_].get();
        out[given]->AddRef();
    }
    if (fetched != nullptr)
        *fetched = given;
    return given == count ? com::S_OK : com::S_FALSE;
}

HRESULT MonikerList::Skip(ULONG count)
{
    // next_ never passes the size, so this cannot wrap; the clamp below keeps it so. With 5
    // monikers and next_ at 3, skipping 4 stops at 5 and returns S_FALSE.
    const size_t left = monikers_.size() - next_;
    next_ += std::min<size_t>(count, left);
    return count <= left ? com::S_OK : com::S_FALSE;
}

HRESULT MonikerList::Reset()
{
    next_ = 0;
    return com::S_OK;
}

HRESULT Enumerate(std::vector<com::Ptr<IMoniker>> monikers, IEnumMoniker **out)
{
    if (out == nullptr)
        return com::E_POINTER;
    *out = nullptr;
    if (monikers.empty())
        return com::S_FALSE;
    *out = new MonikerList(std::move(monikers));
    return com::S_OK;
}

} // namespace filters
