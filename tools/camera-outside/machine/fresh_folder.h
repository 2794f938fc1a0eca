#pragma once

// A folder a host or tool makes for itself: new, with a name of its own,
// owner-only, under the temporary folder (TMPDIR when it names an existing
// folder by a full path, else /tmp) or a folder given, so that nothing else
// lives in it. It is removed at the end unless kept; a host removes no
// other folder.

#include <filesystem>
#include <string>

namespace camera_outside {

class FreshFolder {
public:
    // prefix names the folder ("rvcam-twain-host" gives
    // /tmp/rvcam-twain-host-Ab12Cd); Path() is empty when it could not be made.
    explicit FreshFolder(const std::string &prefix);
    // In that folder, which must be a full path.
    FreshFolder(const std::string &prefix, const std::filesystem::path &parent);
    ~FreshFolder();
    FreshFolder(const FreshFolder &) = delete;
    FreshFolder &operator=(const FreshFolder &) = delete;

    const std::filesystem::path &Path() const { return path_; }
    // The folder stays after the host ends, for a look at what it wrote.
    void Keep() { kept_ = true; }

private:
    std::filesystem::path path_;
    bool kept_ = false;
};

} // namespace camera_outside
