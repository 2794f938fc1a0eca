/*
 * Translates kernel and user path forms into the store's own paths and forwards the user view's
 * calls with the result. Both views rely on one helper that swaps a known root prefix for the
 * store's root. Only the prefix is examined here; the names behind it go on unchanged for the
 * store to judge.
 */
#include "platform/registry/views.h"

#include <algorithm>

namespace registry {

namespace {

bool StartsWithFolded(std::string_view text, std::string_view prefix)
{
    // The length is compared first, since std::equal reads as many characters from the text as the
    // prefix has. Only ASCII letters fold, which is enough for the root names.
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
               return lower(a) == lower(b);
           });
}

// The rest of the path behind a root prefix ("" or "\..."), joined to the
// store's root.
std::optional<std::string> Rebase(std::string_view path, std::string_view prefix, std::string_view root)
{
    if (!StartsWithFolded(path, prefix))
        return std::nullopt;
    const std::string_view rest = path.substr(prefix.size());
    // The prefix must end at a name boundary, or "\Registry\Machinery" would pass as the machine
    // root with "ry" behind it.
    if (!rest.empty() && rest.front() != '\\')
        return std::nullopt;
    std::string out(root);
    out += rest;
    // Drops trailing backslashes, which the store refuses as an empty name: "HKLM\" becomes
    // "Machine". Doubled ones inside the path stay.
    while (!out.empty() && out.back() == '\\')
        out.pop_back();
    return out;
}

} // namespace

std::optional<std::string> KernelView::StorePath(std::u16string_view kernelPath)
{
    const std::string path = ToUtf8(kernelPath);
    if (auto p = Rebase(path, "\\Registry\\Machine", MachineRoot))
        return p;
    return Rebase(path, "\\Registry\\User", UserRoot);
}

std::optional<std::string> UserView::StorePath(std::string_view userPath)
{
    // The order of the entries does not matter, as a prefix matches only up to a backslash or the
    // end of the path.
    static const std::pair<std::string_view, std::string_view> roots[] = {
        {"HKEY_LOCAL_MACHINE", MachineRoot},
        {"HKLM", MachineRoot},
        {"HKEY_USERS", UserRoot},
        {"HKU", UserRoot},
    };
    for (const auto &[prefix, root] : roots) {
        if (auto p = Rebase(userPath, prefix, root))
            return p;
    }
    return std::nullopt;
}

Status UserView::CreateKey(std::string_view path)
{
    const auto p = StorePath(path);
    // A path without a known root is answered here, and the store is not called.
    return p ? store_.CreateKey(*p) : Status::Invalid;
}

Status UserView::SetValue(std::string_view path, std::string_view name, Value value)
{
    const auto p = StorePath(path);
    return p ? store_.SetValue(*p, name, std::move(value)) : Status::Invalid;
}

// There is no status to return, so an unmapped path looks the same to the caller as a missing
// value.
std::optional<Value> UserView::value(std::string_view path, std::string_view name) const
{
    const auto p = StorePath(path);
    return p ? store_.value(*p, name) : std::nullopt;
}

Status UserView::DeleteValue(std::string_view path, std::string_view name)
{
    const auto p = StorePath(path);
    return p ? store_.DeleteValue(*p, name) : Status::Invalid;
}

} // namespace registry
