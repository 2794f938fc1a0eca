#pragma once

// The two views of one store. The kernel names keys "\Registry\Machine\..."
// and "\Registry\User\..."; user mode names them by their root key,
// "HKEY_LOCAL_MACHINE\..." (or "HKLM\...") and "HKEY_USERS\..." (or "HKU\...").
// Both reach the same keys of the store.

#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/store.h"

namespace registry {

class KernelView {
public:
    explicit KernelView(Store &store) : store_(store) {}

    // The store path of a kernel path; nothing for a path outside the
    // registry's namespace.
    static std::optional<std::string> StorePath(std::u16string_view kernelPath);

    Store &store() const { return store_; }

private:
    Store &store_;
};

class UserView {
public:
    explicit UserView(Store &store) : store_(store) {}

    static std::optional<std::string> StorePath(std::string_view userPath);

    Status CreateKey(std::string_view path);
    Status SetValue(std::string_view path, std::string_view name, Value value);
    std::optional<Value> value(std::string_view path, std::string_view name) const;
    Status DeleteValue(std::string_view path, std::string_view name);

private:
    Store &store_;
};

} // namespace registry
