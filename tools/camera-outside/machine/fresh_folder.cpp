#include "tools/camera-outside/machine/fresh_folder.h"

#include <cstdlib>
#include <system_error>

namespace camera_outside {

namespace fs = std::filesystem;

namespace {

// A relative or missing TMPDIR would put the folder wherever the host was
// started, among files that are not its own.
fs::path TemporaryFolder()
{
    const char *named = std::getenv("TMPDIR");
    std::error_code error;
    if (named != nullptr && fs::path(named).is_absolute() && fs::is_directory(named, error))
        return named;
    return "/tmp";
}

} // namespace

FreshFolder::FreshFolder(const std::string &prefix) : FreshFolder(prefix, TemporaryFolder()) {}

FreshFolder::FreshFolder(const std::string &prefix, const fs::path &parent)
{
    // mkdtemp makes the folder new, mode 0700, or fails.
    std::string pattern = (parent / (prefix + "-XXXXXX")).string();
    if (parent.is_absolute() && ::mkdtemp(pattern.data()) != nullptr)
        path_ = pattern;
}

FreshFolder::~FreshFolder()
{
    std::error_code error;
    if (!path_.empty() && !kept_)
        fs::remove_all(path_, error);
}

} // namespace camera_outside
