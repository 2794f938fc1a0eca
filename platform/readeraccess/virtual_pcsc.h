#pragma once

// A throw-away PC/SC service for tests and benchmarks: its own pcscd with
// the virtual reader driver (reader.conf in a temporary folder), and the
// virtual card program serving the demo profile in its two slots. Both
// processes end with this object, and with the process that made it.

#include <filesystem>
#include <memory>
#include <string>

namespace qrt::test {

class Child;

class VirtualPcsc {
public:
    explicit VirtualPcsc(const std::string &cardProgram);
    ~VirtualPcsc();
    VirtualPcsc(const VirtualPcsc &) = delete;
    VirtualPcsc &operator=(const VirtualPcsc &) = delete;

    // Why the service cannot run here; empty when it was started.
    const std::string &SkipReason() const { return skipReason_; }
    // Waits until both readers hold a card.
    bool Ready();
    const std::filesystem::path &LogFolder() const { return dir_; }
    // Stops the service where it stands (SIGSTOP), as a service that hangs:
    // it takes connections and answers nothing until Resume.
    void Silence();
    void Resume();
    // The logs are removed with the service unless kept.
    void KeepLogs(bool keep) { keepLogs_ = keep; }

private:
    std::string skipReason_;
    std::filesystem::path dir_;
    std::unique_ptr<Child> pcscd_;
    std::unique_ptr<Child> card_;
    bool keepLogs_ = false;
};

} // namespace qrt::test
