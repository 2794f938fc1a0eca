// The time and the card commands of one full identity read (authentication,
// personal data and address, photo) through the card client, per backend.

#include "idcard/contracts/krd45_exports.h"
#include "platform/readeraccess/qrtapi_ext.h"
#include "platform/readeraccess/qrtapi_test_support.h"
#include "platform/readeraccess/virtual_pcsc.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using qrt::test::ScopedConfig;

// The client takes its provisioning only from an owner-only file: a copy of
// the demo one for the run, removed when the program ends.
class ProvisioningCopy {
public:
    ProvisioningCopy()
        : path_(fs::temp_directory_path() / ("qrtapi-bench-" + std::to_string(::getpid()) + ".provisioning"))
    {
        fs::copy_file(DEMO_PROVISIONING, path_, fs::copy_options::overwrite_existing);
        ::chmod(path_.c_str(), 0600);
    }
    ~ProvisioningCopy()
    {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    ProvisioningCopy(const ProvisioningCopy &) = delete;
    ProvisioningCopy &operator=(const ProvisioningCopy &) = delete;
    const fs::path &Path() const { return path_; }

private:
    fs::path path_;
};

void ProvisionClient()
{
    static const ProvisioningCopy copy;
    ::setenv("KRD45_PROVISIONING", copy.Path().c_str(), 1);
}

void ReadIdentity(benchmark::State &state, const std::string &config)
{
    ProvisionClient();
    const ScopedConfig scoped(config);
    JPNCardInfo info{};
    PhotoImage photo{};
    QRX_ResetCommandCount();
    for (auto _ : state) {
        // The automation class's order: open (init, reset), identity data
        // (reset first), photo, close.
        if (SCRInit(0, 0) != 0 || SCRResetCard(0) != 0 || SCRResetCard(0) != 0 || SCRGetJPNCardInfo(0, &info) != 0 ||
            SCRGetPhotoImage(0, &photo) != 0) {
            state.SkipWithError("the identity read failed");
            break;
        }
        SCRClose(0);
        benchmark::DoNotOptimize(info);
    }
    state.counters["commands"] = benchmark::Counter(static_cast<double>(QRX_CommandCount()),
                                                    benchmark::Counter::kAvgIterations);
}

void SimulatedBackend(benchmark::State &state)
{
    ReadIdentity(state, "[port.15]\nbackend = simulated\nprofile = " + qrt::test::DemoProfilePath() + "\n");
}
BENCHMARK(SimulatedBackend)->Unit(benchmark::kMicrosecond);

void PcscBackend(benchmark::State &state)
{
    // One service for every run of this benchmark; it ends with the program.
    static const auto service = std::make_unique<qrt::test::VirtualPcsc>(CALVANE_VCARD);
    if (!service->SkipReason().empty() || !service->Ready()) {
        state.SkipWithError(service->SkipReason().empty() ? "the PC/SC service did not start"
                                                          : service->SkipReason().c_str());
        return;
    }
    ReadIdentity(state, "[port.15]\nbackend = pcsc\ncard_reader = Virtual PCD 00 00\nsam_reader = Virtual PCD 00 01\n");
}
BENCHMARK(PcscBackend)->Unit(benchmark::kMillisecond);

} // namespace
