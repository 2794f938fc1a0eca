#pragma once

// The camera's memory as a fixture folder ("0" on-board, "1" the card, each
// holding its folders and files), served by the transfer library stand-in
// under the storage library for the host's life.

#include <filesystem>

#include "platform/win32/types.h"

namespace camera_outside {

class FixtureStorage {
public:
    // False from ready() when the transfer stand-in cannot be loaded.
    explicit FixtureStorage(const std::filesystem::path &fixture);
    ~FixtureStorage();
    FixtureStorage(const FixtureStorage &) = delete;
    FixtureStorage &operator=(const FixtureStorage &) = delete;

    bool Ready() const { return module_ != nullptr; }

private:
    HMODULE module_ = nullptr;
};

} // namespace camera_outside
