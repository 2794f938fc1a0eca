// A card profile as the simulated reader loads it, from a scratch folder that
// also holds a photo and a subfolder for the profile to name.

#include "platform/readeraccess/sim/card_profile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Removed when the fuzzer ends.
struct ScratchFolder {
    ScratchFolder() : path(fs::temp_directory_path() / ("card-profile-fuzz-" + std::to_string(::getpid())))
    {
        fs::create_directories(path / "sub");
        std::ofstream(path / "photo.jpg") << "\xFF\xD8 a small photo";
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    static const ScratchFolder folder;
    const fs::path profile = folder.path / "profile.ini";
    std::ofstream(profile, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), std::streamsize(size));
    std::string error;
    qrt::sim::LoadProfile(profile.string(), error);
    return 0;
}
