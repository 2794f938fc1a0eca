#pragma once

// Until the storage and JPEG libraries run in this tree, the host stands
// in for them: the camera's memory is a fixture folder ("0" on-board, "1"
// the card, each holding its folders and files), walked as the storage
// library walks the camera, and JPEG files are decoded with Qt. Nothing is
// registered when the real libraries load.

#include <filesystem>
#include <memory>

namespace camera_outside {

class FixtureStorage {
public:
    explicit FixtureStorage(const std::filesystem::path &fixture);
    ~FixtureStorage();
    FixtureStorage(const FixtureStorage &) = delete;
    FixtureStorage &operator=(const FixtureStorage &) = delete;

private:
    struct Modules;
    std::unique_ptr<Modules> modules_;
};

} // namespace camera_outside
