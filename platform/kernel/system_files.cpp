/*
 * Gives drivers file handles whose bytes land in a folder of the host. ZwCreateFile and
 * ZwWriteFile unpack their arguments and call the current machine's table; there Create maps the
 * kernel path with HostPath, opens a stdio stream and files it under a new handle, by which Write
 * and Close find it again. One mutex guards the table and the failure countdown, while HostPath
 * runs outside it since it reads just the root and the disk.
 */
#include "platform/kernel/system_files.h"

#include <algorithm>

#include "platform/kernel/machine.h"
#include "platform/kernel/pool.h"
#include "platform/registry/value.h"

namespace kernel {

namespace {

constexpr ULONG FileHandleTag = PoolTag("ZwFl");

// Folds ASCII letters alone, so names that differ in the case of other letters, such as é and É,
// do not match.
std::u16string Upper(std::u16string_view text)
{
    std::u16string u(text);
    std::transform(u.begin(), u.end(), u.begin(),
                   [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; });
    return u;
}

bool SafeName(std::u16string_view name)
{
    if (name.empty() || name == u"." || name == u"..")
        return false;
    return std::none_of(name.begin(), name.end(),
                        [](char16_t c) { return c < 0x20 || c == u':' || c == u'/' || c == u'*' || c == u'?'; });
}

} // namespace

SystemFiles::SystemFiles(std::filesystem::path root) : root_(std::move(root)) {}

SystemFiles::~SystemFiles()
{
    for (auto &[handle, file] : files_)
        std::fclose(file.stream);
}

std::optional<std::filesystem::path> SystemFiles::HostPath(std::u16string_view kernelPath) const
{
    constexpr std::u16string_view prefix = u"\\SYSTEMROOT\\";
    // A trailing backslash is refused here because the loop below would miss it: the last cut
    // leaves an empty rest, which ends the loop before the empty name reaches SafeName.
    if (root_.empty() || kernelPath.size() <= prefix.size() || kernelPath.back() == u'\\' ||
        Upper(kernelPath.substr(0, prefix.size())) != prefix)
        return std::nullopt;
    std::filesystem::path at = root_;
    std::u16string_view rest = kernelPath.substr(prefix.size());
    while (!rest.empty()) {
        const size_t cut = rest.find(u'\\');
        const std::u16string_view name = rest.substr(0, cut);
        rest = cut == std::u16string_view::npos ? std::u16string_view{} : rest.substr(cut + 1);
        if (!SafeName(name))
            return std::nullopt;
        // Without a match the name stays as given, which lets Create make a new file. A folder
        // that cannot be opened yields no entries through the error code rather than an exception.
        std::filesystem::path next = at / registry::ToUtf8(name);
        std::error_code error;
        for (const auto &entry : std::filesystem::directory_iterator(at, error)) {
            if (Upper(registry::ToUtf16(entry.path().filename().string())) == Upper(name)) {
                next = entry.path();
                break;
            }
        }
        at = next;
    }
    return at;
}

bool SystemFiles::InjectedFailure(NTSTATUS &status)
{
    // Zero means off. With 3 set, two calls count down to 1 and pass; the third reaches 0, fails
    // and so disarms the countdown. The caller holds the mutex.
    if (failIn_ == 0 || --failIn_ > 0)
        return false;
    status = failStatus_;
    return true;
}

void SystemFiles::FailNthCall(int nth, NTSTATUS status)
{
    const std::lock_guard lock(mutex_);
    failIn_ = nth;
    failStatus_ = status;
}

NTSTATUS SystemFiles::Create(std::u16string_view kernelPath, ULONG disposition, PHANDLE handle, ULONG_PTR &information)
{
    if (disposition != FILE_OVERWRITE_IF && disposition != FILE_SUPERSEDE)
        return STATUS_INVALID_PARAMETER;
    const auto path = HostPath(kernelPath);
    if (!path)
        return STATUS_OBJECT_PATH_NOT_FOUND;
    const std::lock_guard lock(mutex_);
    if (NTSTATUS status; InjectedFailure(status))
        return status;
    // HostPath gives the spelling found on disk, so an open file asked for in another case
    // compares equal here.
    for (const auto &[h, file] : files_) {
        if (file.path == *path)
            return STATUS_SHARING_VIOLATION;
    }
    std::error_code error;
    if (!std::filesystem::is_directory(path->parent_path(), error))
        return STATUS_OBJECT_PATH_NOT_FOUND;
    // Asked before the open, because "wb" creates the file and it would then exist in either case.
    const bool existed = std::filesystem::exists(*path, error);
    std::FILE *stream = std::fopen(path->c_str(), "wb");
    if (stream == nullptr)
        return STATUS_ACCESS_DENIED;
    // The one-byte block serves as the handle: its address is unique while the file is open, and
    // Close frees it with the same tag.
    HANDLE h = ExAllocatePoolWithTag(PagedPool, 1, FileHandleTag);
    if (h == nullptr) {
        std::fclose(stream);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    files_[h] = {*path, stream};
    *handle = h;
    information = existed ? FILE_OVERWRITTEN : FILE_CREATED;
    return STATUS_SUCCESS;
}

NTSTATUS SystemFiles::Write(HANDLE handle, const void *data, ULONG length, const LONGLONG *offset)
{
    const std::lock_guard lock(mutex_);
    const auto it = files_.find(handle);
    if (it == files_.end())
        return STATUS_INVALID_HANDLE;
    if (NTSTATUS status; InjectedFailure(status))
        return status;
    std::FILE *stream = it->second.stream;
    if (offset != nullptr && std::fseek(stream, static_cast<long>(*offset), SEEK_SET) != 0)
        return STATUS_INVALID_PARAMETER;
    if (length > 0 && std::fwrite(data, 1, length, stream) != length)
        return STATUS_UNSUCCESSFUL;
    // Flushed on each write so that the bytes have left the stream's buffer when the call returns,
    // and a failure to pass them on shows in this status.
    return std::fflush(stream) == 0 ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

bool SystemFiles::Close(HANDLE handle)
{
    {
        const std::lock_guard lock(mutex_);
        const auto it = files_.find(handle);
        if (it == files_.end())
            return false;
        std::fclose(it->second.stream);
        files_.erase(it);
    }
    // Freed after the entry is erased, so an address the pool hands out again cannot collide with
    // a stale entry.
    ExFreePoolWithTag(handle, FileHandleTag);
    return true;
}

size_t SystemFiles::OpenFiles() const
{
    const std::lock_guard lock(mutex_);
    return files_.size();
}

} // namespace kernel

NTSTATUS ZwCreateFile(PHANDLE file, ACCESS_MASK, POBJECT_ATTRIBUTES attributes, PIO_STATUS_BLOCK ioStatus,
                      PLARGE_INTEGER, ULONG, ULONG shareAccess, ULONG disposition, ULONG, PVOID, ULONG)
{
    if (attributes == nullptr || attributes->ObjectName == nullptr || attributes->ObjectName->Buffer == nullptr ||
        file == nullptr)
        return STATUS_INVALID_PARAMETER;
    if (shareAccess != 0)
        return STATUS_INVALID_PARAMETER;
    const PUNICODE_STRING name = attributes->ObjectName;
    ULONG_PTR information = 0;
    // Length counts bytes, so 24 gives a view of 12 characters.
    const NTSTATUS status = kernel::Machine::Current().Files().Create(
        std::u16string_view(name->Buffer, name->Length / sizeof(WCHAR)), disposition, file, information);
    if (ioStatus != nullptr)
        *ioStatus = {status, NT_SUCCESS(status) ? information : 0};
    return status;
}

NTSTATUS ZwWriteFile(HANDLE file, HANDLE, PVOID, PVOID, PIO_STATUS_BLOCK ioStatus, PVOID buffer, ULONG length,
                     PLARGE_INTEGER byteOffset, PULONG)
{
    const NTSTATUS status = kernel::Machine::Current().Files().Write(
        file, buffer, length, byteOffset != nullptr ? &byteOffset->QuadPart : nullptr);
    if (ioStatus != nullptr)
        *ioStatus = {status, NT_SUCCESS(status) ? length : 0};
    return status;
}
