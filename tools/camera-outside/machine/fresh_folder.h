#pragma once

// A folder a host makes for itself: new, with a name of its own, owner-only,
// under the temporary folder (TMPDIR when it names an existing folder by a
// full path, else /tmp), so that its path is always absolute and nothing
// else lives in it. It is removed at the end unless kept; a host removes no
// other folder.

#include <filesystem>
#include <string>

namespace camera_outside {

class FreshFolder {
public:
    // prefix names the folder ("rvcam-twain-host" gives
    // /tmp/rvcam-twain-host-Ab12Cd); Path() is empty when it could not be made.
    explicit FreshFolder(const std::string &prefix);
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
