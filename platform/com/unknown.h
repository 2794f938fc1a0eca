#pragma once

// The counted interface base. Every interface derives from IUnknown and
// names its identifier as `iid`; an object implements its interfaces through
// Object<...>, which answers QueryInterface for each of them (and IUnknown),
// counts references and deletes itself at the last Release. Ptr<T> holds one
// reference. LiveObjects() counts the objects alive in the process, the
// ledger a test checks for leaks.

#include <atomic>
#include <cstddef>
#include <utility>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

#pragma GCC visibility push(default)

namespace com {

struct IUnknown {
    static constexpr GUID Iid = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    virtual HRESULT QueryInterface(const GUID &iid, void **out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

// Objects made through Object<...> and not yet deleted.
size_t LiveObjects();

namespace detail {
void ObjectMade();
void ObjectGone();
} // namespace detail

template <class First, class... Rest>
class Object : public First, public Rest... {
public:
    Object() { detail::ObjectMade(); }
    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;

    HRESULT QueryInterface(const GUID &asked, void **out) override
    {
        if (out == nullptr)
            return E_POINTER;
        *out = nullptr;
        if (!Offers(asked))
            return E_NOINTERFACE;
        if (asked == IUnknown::Iid)
            *out = static_cast<IUnknown *>(static_cast<First *>(this));
        else
            find<First, Rest...>(asked, out);
        if (*out == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override
    {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~Object() { detail::ObjectGone(); }
    // A class that may be built without one of its interfaces says so here.
    virtual bool Offers(const GUID &) const { return true; }

private:
    template <class I, class... More>
    void find(const GUID &asked, void **out)
    {
        if (asked == I::Iid) {
            *out = static_cast<I *>(this);
            return;
        }
        if constexpr (sizeof...(More) > 0)
            find<More...>(asked, out);
    }

    std::atomic<ULONG> references_{1};
};

// One reference, released at the end; put() is for an out argument.
template <class T>
class Ptr {
public:
    Ptr() = default;
    // Takes over a reference the caller holds.
    explicit Ptr(T *held) : p_(held) {}
    Ptr(const Ptr &other) : p_(other.p_)
    {
        if (p_ != nullptr)
            p_->AddRef();
    }
    Ptr(Ptr &&other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Ptr &operator=(Ptr other) noexcept
    {
        std::swap(p_, other.p_);
        return *this;
    }
    ~Ptr() { Reset(); }

    void Reset()
    {
        if (T *held = std::exchange(p_, nullptr))
            held->Release();
    }
    T **Put()
    {
        Reset();
        return &p_;
    }
    void **PutVoid() { return reinterpret_cast<void **>(Put()); }
    T *get() const { return p_; }
    T *operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Gives the reference away.
    T *Detach() { return std::exchange(p_, nullptr); }

    // The object's interface U; empty when it has none.
    template <class U>
    Ptr<U> Query() const
    {
        Ptr<U> other;
        if (p_ != nullptr)
            p_->QueryInterface(U::Iid, other.PutVoid());
        return other;
    }

private:
    T *p_ = nullptr;
};

} // namespace com

#pragma GCC visibility pop
