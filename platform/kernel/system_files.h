#pragma once

// Files a driver writes under "\SystemRoot\..." (also "\??\C:\Windows\..."
// is not offered: drivers here name the system root only). The system root
// is a sandbox folder of the machine; a path maps onto it name by name,
// without regard to case, and a name that could leave the sandbox ("..",
// ".", a drive or stream colon, an empty name) is refused. Creation opens
// for writing with no sharing: a second open of a file that is open gives
// STATUS_SHARING_VIOLATION. Writes go at the file's position or the given
// offset. For fault injection the Nth file call from now fails.

#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/kernel/registry_api.h"
#include "platform/kernel/status.h"

#pragma GCC visibility push(default)

constexpr ULONG FILE_SUPERSEDE = 0;
constexpr ULONG FILE_OPEN = 1;
constexpr ULONG FILE_CREATE = 2;
constexpr ULONG FILE_OPEN_IF = 3;
constexpr ULONG FILE_OVERWRITE = 4;
constexpr ULONG FILE_OVERWRITE_IF = 5;

constexpr ULONG FILE_NON_DIRECTORY_FILE = 0x40;
constexpr ULONG FILE_SYNCHRONOUS_IO_NONALERT = 0x20;
constexpr ULONG FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr ACCESS_MASK GENERIC_WRITE = 0x40000000;
constexpr ACCESS_MASK SYNCHRONIZE = 0x00100000;

// What the status block's information says of a create.
constexpr ULONG_PTR FILE_CREATED = 2;
constexpr ULONG_PTR FILE_OVERWRITTEN = 3;

NTSTATUS ZwCreateFile(PHANDLE file, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes, PIO_STATUS_BLOCK ioStatus,
                      PLARGE_INTEGER allocationSize, ULONG fileAttributes, ULONG shareAccess, ULONG disposition,
                      ULONG options, PVOID eaBuffer, ULONG eaLength);
NTSTATUS ZwWriteFile(HANDLE file, HANDLE event, PVOID apcRoutine, PVOID apcContext, PIO_STATUS_BLOCK ioStatus,
                     PVOID buffer, ULONG length, PLARGE_INTEGER byteOffset, PULONG key);

namespace kernel {

class SystemFiles {
public:
    explicit SystemFiles(std::filesystem::path root);
    ~SystemFiles();
    SystemFiles(const SystemFiles &) = delete;
    SystemFiles &operator=(const SystemFiles &) = delete;

    // The host path of a kernel path under \SystemRoot, matching existing
    // names without regard to case; none when it is outside or unsafe.
    std::optional<std::filesystem::path> HostPath(std::u16string_view kernelPath) const;

    NTSTATUS Create(std::u16string_view kernelPath, ULONG disposition, PHANDLE handle, ULONG_PTR &information);
    NTSTATUS Write(HANDLE handle, const void *data, ULONG length, const LONGLONG *offset);
    // FALSE when the handle is not a file of this table.
    bool Close(HANDLE handle);
    size_t OpenFiles() const;

    // The nth call (create or write) from now fails with the status.
    void FailNthCall(int nth, NTSTATUS status);

private:
    bool InjectedFailure(NTSTATUS &status);

    std::filesystem::path root_;
    mutable std::mutex mutex_;
    struct Open {
        std::filesystem::path path;
        std::FILE *stream;
    };
    std::map<HANDLE, Open> files_;
    int failIn_ = 0;
    NTSTATUS failStatus_ = STATUS_SUCCESS;
};

} // namespace kernel

#pragma GCC visibility pop
