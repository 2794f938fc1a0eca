#include "usb_backend.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "kernel/interfaces.h"
#include "kernel/io_manager.h"
#include "kernel/machine.h"
#include "kernel/pnp_manager.h"
#include "qrtapi.h"
#include "qrtapi_ext.h"
#include "reader_frame.h"
#include "registry/value.h"
#include "usb/bus.h"
#include "usb_reader_device.h"

namespace qrt {

namespace {

// The driver's interface class.
constexpr GUID readerInterface = {0xF47A8BA0, 0x5149, 0x11D2, {0xAF, 0x66, 0x00, 0x60, 0x97, 0xDD, 0x03, 0x14}};
// The pipe the answers come on: the interface's first endpoint.
constexpr std::u16string_view answerPipe = u"\\0";

std::filesystem::path driverLibrary()
{
    if (const char *path = std::getenv("QUENDEL_DRIVER"); path != nullptr && *path != '\0')
        return path;
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void *>(&makeUsbBackend), &info) == 0 || info.dli_fname == nullptr)
        return "libQuendel.so";
    return std::filesystem::path(info.dli_fname).parent_path() / "libQuendel.so";
}

// The emulated machine with the bus and the driver, shared by the open ports.
class UsbMachine {
public:
    static std::shared_ptr<UsbMachine> acquire(int32_t &error)
    {
        static std::mutex mutex;
        static std::weak_ptr<UsbMachine> shared;
        const std::lock_guard lock(mutex);
        if (auto existing = shared.lock())
            return existing;
        auto made = std::make_shared<UsbMachine>();
        if (made->driver == nullptr) {
            error = QR_E_BACKEND;
            return nullptr;
        }
        shared = made;
        return made;
    }

    UsbMachine()
    {
        NTSTATUS status;
        driver = machine.loadDriver("Quendel", driverLibrary(), status);
        process = machine.createProcess("qrtapi");
    }

    ~UsbMachine()
    {
        bus.reset();
        if (driver != nullptr)
            machine.unloadDriver(driver);
    }

    kernel::Machine machine;
    std::unique_ptr<usb::Bus> bus = std::make_unique<usb::Bus>();
    PDRIVER_OBJECT driver = nullptr;
    PEPROCESS process = nullptr;
};

class UsbSlot final : public Slot {
public:
    UsbSlot(std::shared_ptr<UsbMachine> machine, kernel::Handle handle, frame::Slot slot)
        : machine_(std::move(machine)), handle_(handle), slot_(slot)
    {
    }

    ~UsbSlot() override { machine_->machine.io().close(machine_->process, handle_); }

    int32_t start(Bytes &atr) override { return exchange(frame::Operation::PowerOn, {}, atr); }

    void end() override
    {
        Bytes none;
        exchange(frame::Operation::PowerOff, {}, none);
    }

    int32_t transmit(ByteView command, Bytes &response) override
    {
        return exchange(frame::Operation::Exchange, command, response);
    }

    int32_t cardStatus(uint8_t &status) override
    {
        Bytes none;
        frame::Answer answer;
        const int32_t rc = exchange(frame::Operation::Status, {}, none, &answer);
        if (rc == QR_OK)
            status = answer.cardStatus;
        return rc;
    }

private:
    // One command frame written, its answer frame read.
    int32_t exchange(frame::Operation operation, ByteView payload, Bytes &out, frame::Answer *whole = nullptr)
    {
        kernel::IoManager &io = machine_->machine.io();
        const Bytes command = frame::encode(frame::Command{slot_, operation, Bytes(payload.begin(), payload.end())});
        const auto written = io.write(machine_->process, handle_, command);
        if (!NT_SUCCESS(written.status) || written.information != command.size())
            return QR_E_TRANSMIT;
        Bytes buffer(frame::maxAnswer);
        const auto read = io.read(machine_->process, handle_, buffer);
        if (!NT_SUCCESS(read.status))
            return QR_E_TRANSMIT;
        buffer.resize(read.information);
        auto answer = frame::decodeAnswer(buffer);
        if (!answer || answer->slot != slot_ || answer->operation != operation)
            return QR_E_TRANSMIT;
        switch (answer->result) {
        case frame::Result::Ok:
            break;
        case frame::Result::NoCard:
            return QR_E_NO_CARD;
        case frame::Result::NotPowered:
            return QR_E_NO_SESSION;
        case frame::Result::Malformed:
            return QR_E_TRANSMIT;
        }
        out = std::move(answer->payload);
        if (whole != nullptr)
            *whole = std::move(*answer);
        return QR_OK;
    }

    std::shared_ptr<UsbMachine> machine_;
    kernel::Handle handle_;
    frame::Slot slot_;
};

class UsbBackend final : public Backend {
public:
    UsbBackend(std::shared_ptr<UsbMachine> machine, sim::Profile profile) : machine_(std::move(machine))
    {
        kernel::Machine &m = machine_->machine;
        pdo_ = machine_->bus->plug(std::make_unique<UsbReaderDevice>(std::move(profile)));
        if (pdo_ == nullptr || !NT_SUCCESS(m.pnp().addDevice(machine_->driver, pdo_)))
            return;
        added_ = true;
        if (!NT_SUCCESS(m.pnp().send(pdo_, kernel::PnpRequest::Start)))
            return;
        // This port's own reader among the machine's: its instance path is
        // part of the interface's link.
        std::string instance = m.pnp().instancePath(pdo_);
        for (char &c : instance)
            c = c == '\\' ? '#' : c;
        for (const auto &p : m.interfaces().paths(readerInterface)) {
            if (p.find(instance + "#") != std::string::npos)
                path_ = registry::toUtf16(p) + std::u16string(answerPipe);
        }
    }

    // The reader goes as if it was unplugged.
    ~UsbBackend() override
    {
        if (pdo_ == nullptr)
            return;
        kernel::Machine &m = machine_->machine;
        machine_->bus->unplug(pdo_);
        if (added_) {
            m.pnp().send(pdo_, kernel::PnpRequest::SurpriseRemoval);
            m.pnp().send(pdo_, kernel::PnpRequest::Remove);
        }
    }

    bool ready() const { return !path_.empty(); }

    std::unique_ptr<Slot> open(Role role, int32_t &error) override
    {
        const auto opened = machine_->machine.io().open(machine_->process, path_);
        if (!NT_SUCCESS(opened.status)) {
            error = QR_E_BACKEND;
            return nullptr;
        }
        return std::make_unique<UsbSlot>(machine_, opened.handle, role == Role::Card ? frame::Slot::Card : frame::Slot::Sam);
    }

private:
    std::shared_ptr<UsbMachine> machine_;
    PDEVICE_OBJECT pdo_ = nullptr;
    bool added_ = false;
    std::u16string path_;
};

} // namespace

std::unique_ptr<Backend> makeUsbBackend(const PortConfig &config, int32_t &error)
{
    std::string reason;
    auto profile = sim::loadProfile(config.profile, reason);
    if (!profile) {
        error = QR_E_BACKEND;
        return nullptr;
    }
    auto machine = UsbMachine::acquire(error);
    if (!machine)
        return nullptr;
    auto backend = std::make_unique<UsbBackend>(std::move(machine), std::move(*profile));
    if (!backend->ready()) {
        error = QR_E_BACKEND;
        return nullptr;
    }
    return backend;
}

} // namespace qrt
