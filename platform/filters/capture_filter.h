#pragma once

// A property filter that also has a capture stream: the stream's interface
// is answered as the filter's own, on the filter's one reference count.

#include "platform/filters/graph.h"
#include "platform/filters/property_filter.h"

namespace filters {

class CaptureFilter : public PropertyFilter, public ICaptureStream {
public:
    using PropertyFilter::PropertyFilter;

    HRESULT QueryInterface(const GUID &wanted, void **out) override
    {
        if (out != nullptr && wanted == ICaptureStream::Iid) {
            *out = static_cast<ICaptureStream *>(this);
            AddRef();
            return com::S_OK;
        }
        return PropertyFilter::QueryInterface(wanted, out);
    }
    ULONG AddRef() override { return PropertyFilter::AddRef(); }
    ULONG Release() override { return PropertyFilter::Release(); }

protected:
    ~CaptureFilter() override = default;
};

} // namespace filters
