// The time and the card commands of one full identity read (authentication,
// personal data and address, photo) through the card client, over the
// simulated backend and over the usb backend (the simulated reader behind
// the emulated bus and the Quendel driver).

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "idcard/contracts/krd45_exports.h"
#include "platform/readeraccess/qrtapi_ext.h"
#include "platform/readeraccess/qrtapi_test_support.h"
#include "platform/services/testing/machine_test.h"

namespace {

namespace fs = std::filesystem;
using qrt::test::ScopedConfig;

// The client takes its provisioning only from an owner-only file.
void ProvisionClient()
{
    static const fs::path copy = [] {
        const fs::path p = fs::temp_directory_path() /
                           ("qrtapi-usb-bench-" + std::to_string(::getpid()) + ".provisioning");
        fs::copy_file(DEMO_PROVISIONING, p, fs::copy_options::overwrite_existing);
        ::chmod(p.c_str(), 0600);
        return p;
    }();
    ::setenv("KRD45_PROVISIONING", copy.c_str(), 1);
}

void ReadIdentity(benchmark::State &state, const std::string &backend)
{
    ProvisionClient();
    const ScopedConfig scoped("[port.15]\nbackend = " + backend + "\nprofile = " + qrt::test::DemoProfilePath() + "\n");
    JPNCardInfo info{};
    PhotoImage photo{};
    QRX_ResetCommandCount();
    for (auto _ : state) {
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

void SimulatedBackend(benchmark::State &state) { ReadIdentity(state, "simulated"); }
BENCHMARK(SimulatedBackend)->Unit(benchmark::kMicrosecond);

void UsbBackend(benchmark::State &state)
{
    // The reader's driver, as its installation leaves it on the machine.
    services::testing::TestMachine machine({false, kernel::SchedulerMode::Worker});
    machine.InstallDriverService("Quendel", "Quendel");
    ReadIdentity(state, "usb");
}
BENCHMARK(UsbBackend)->Unit(benchmark::kMicrosecond);

} // namespace
