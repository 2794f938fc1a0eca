#include "platform/readeraccess/usb/usb_backend.h"

#include <map>
#include <mutex>
#include <optional>

#include "idcard/contracts/quendel_driver.h"
#include "platform/kernel/interfaces.h"
#include "platform/kernel/io_manager.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/pnp_manager.h"
#include "platform/readeraccess/qrtapi.h"
#include "platform/readeraccess/qrtapi_ext.h"
#include "platform/readeraccess/usb/reader_frame.h"
#include "platform/readeraccess/usb/usb_reader_device.h"
#include "platform/registry/value.h"
#include "platform/services/process_machine.h"
#include "platform/usb/bus.h"

namespace qrt {

namespace {

// The readers on the process's machine. The machine is the process's one,
// made at the first use of a usb port (or before, by another component) and
// kept until the process ends, with its readers plugged in and started, as
// on a desk where the reader stays plugged: a port that opens takes an idle
// reader of its profile or plugs a new one, and gives it back when it
// closes. The readers hold the machine, which is never destroyed at exit, so
// that no static destruction runs into the libraries it uses; a machine
// ended and booted again (between tests) starts with no readers.
class UsbMachine {
public:
    struct Reader {
        PDEVICE_OBJECT pdo = nullptr;
        std::u16string path; // its interface path and the answers' pipe
    };

    static UsbMachine *get(int32_t &error)
    {
        static std::mutex mutex;
        static UsbMachine made;
        const std::lock_guard lock(mutex);
        std::string why;
        // The readers hold the machine until the process ends.
        services::ProcessMachine *machine = services::ProcessMachine::Running();
        if (machine == nullptr || machine->Generation() != made.held_) {
            machine = services::ProcessMachine::Hold(why);
            made.held_ = machine != nullptr ? machine->Generation() : 0;
        }
        NTSTATUS status = STATUS_UNSUCCESSFUL;
        if (machine == nullptr || machine->Driver(quendel::ServiceName, status) == nullptr) {
            error = QR_E_BACKEND;
            return nullptr;
        }
        if (made.generation_ != machine->Generation()) {
            const std::lock_guard readers(made.mutex_);
            made.machine_ = machine;
            made.generation_ = machine->Generation();
            made.process_ = machine->machine().CreateProcess("qrtapi");
            made.idle_.clear();
        }
        return &made;
    }

    kernel::IoManager &Io() { return machine_->machine().Io(); }
    PEPROCESS Process() const { return process_; }

    std::optional<Reader> Take(const std::string &profilePath)
    {
        {
            const std::lock_guard lock(mutex_);
            if (const auto it = idle_.find(profilePath); it != idle_.end()) {
                Reader reader = it->second;
                idle_.erase(it);
                return reader;
            }
        }
        std::string reason;
        auto profile = sim::LoadProfile(profilePath, reason);
        if (!profile)
            return std::nullopt;
        return Plug(std::move(*profile));
    }

    void GiveBack(const std::string &profilePath, Reader reader)
    {
        const std::lock_guard lock(mutex_);
        idle_.emplace(profilePath, std::move(reader));
    }

private:
    // A new reader on the bus, added and started by the driver.
    std::optional<Reader> Plug(sim::Profile profile)
    {
        Reader reader;
        reader.pdo = machine_->bus().PlugIn(std::make_unique<UsbReaderDevice>(std::move(profile)));
        if (reader.pdo == nullptr)
            return std::nullopt;
        if (!NT_SUCCESS(machine_->Attach(reader.pdo, quendel::ServiceName))) {
            machine_->Detach(reader.pdo);
            return std::nullopt;
        }
        // This reader among the machine's: its instance path is part of the
        // interface's link.
        kernel::Machine &machine = machine_->machine();
        std::string instance = machine.Pnp().InstancePath(reader.pdo);
        for (char &c : instance)
            c = c == '\\' ? '#' : c;
        for (const auto &p : machine.Interfaces().Paths(quendel::ReaderDeviceInterface)) {
            if (p.find(instance + "#") != std::string::npos)
                reader.path = registry::ToUtf16(p) + std::u16string(quendel::AnswerPipe);
        }
        if (reader.path.empty()) {
            machine_->Detach(reader.pdo);
            return std::nullopt;
        }
        return reader;
    }

    services::ProcessMachine *machine_ = nullptr;
    uint64_t generation_ = 0; // the machine the readers are on
    uint64_t held_ = 0;       // the machine held
    PEPROCESS process_ = nullptr;
    std::mutex mutex_;
    std::multimap<std::string, Reader> idle_;
};

class UsbSlot final : public Slot {
public:
    UsbSlot(UsbMachine &machine, kernel::Handle handle, frame::Slot slot)
        : machine_(machine), handle_(handle), slot_(slot)
    {
    }

    ~UsbSlot() override { machine_.Io().Close(machine_.Process(), handle_); }

    int32_t Start(Bytes &atr) override { return Exchange(frame::Operation::PowerOn, {}, atr); }

    void end() override
    {
        Bytes none;
        Exchange(frame::Operation::PowerOff, {}, none);
    }

    int32_t Transmit(ByteView command, Bytes &response) override
    {
        return Exchange(frame::Operation::Exchange, command, response);
    }

    int32_t CardStatus(uint8_t &status) override
    {
        Bytes none;
        frame::Answer answer;
        const int32_t rc = Exchange(frame::Operation::Status, {}, none, &answer);
        if (rc == QR_OK)
            status = answer.cardStatus;
        return rc;
    }

private:
    // One command frame written, its answer frame read.
    int32_t Exchange(frame::Operation operation, ByteView payload, Bytes &out, frame::Answer *whole = nullptr)
    {
        kernel::IoManager &io = machine_.Io();
        const Bytes command = frame::Encode(frame::Command{slot_, operation, Bytes(payload.begin(), payload.end())});
        const auto written = io.Write(machine_.Process(), handle_, command);
        if (!NT_SUCCESS(written.status) || written.information != command.size())
            return QR_E_TRANSMIT;
        Bytes buffer(frame::MaxAnswer);
        const auto read = io.ReadInto(machine_.Process(), handle_, buffer);
        if (!NT_SUCCESS(read.status))
            return QR_E_TRANSMIT;
        buffer.resize(read.information);
        auto answer = frame::DecodeAnswer(buffer);
        if (!answer || answer->slot != slot_ || answer->operation != operation)
            return QR_E_TRANSMIT;
        switch (answer->result) {
        case frame::Result::Ok: break;
        case frame::Result::NoCard: return QR_E_NO_CARD;
        case frame::Result::NotPowered: return QR_E_NO_SESSION;
        case frame::Result::Malformed: return QR_E_TRANSMIT;
        }
        out = std::move(answer->payload);
        if (whole != nullptr)
            *whole = std::move(*answer);
        return QR_OK;
    }

    UsbMachine &machine_;
    kernel::Handle handle_;
    frame::Slot slot_;
};

// One port: a reader of the machine, borrowed while the port is open.
class UsbBackend final : public Backend {
public:
    UsbBackend(UsbMachine &machine, std::string profilePath, UsbMachine::Reader reader)
        : machine_(machine), profilePath_(std::move(profilePath)), reader_(std::move(reader))
    {
    }

    ~UsbBackend() override { machine_.GiveBack(profilePath_, std::move(reader_)); }

    std::unique_ptr<Slot> Open(Role role, int32_t &error) override
    {
        const auto opened = machine_.Io().Open(machine_.Process(), reader_.path);
        if (!NT_SUCCESS(opened.status)) {
            error = QR_E_BACKEND;
            return nullptr;
        }
        return std::make_unique<UsbSlot>(machine_, opened.handle,
                                         role == Role::Card ? frame::Slot::Card : frame::Slot::Sam);
    }

private:
    UsbMachine &machine_;
    std::string profilePath_;
    UsbMachine::Reader reader_;
};

} // namespace

std::unique_ptr<Backend> MakeUsbBackend(const PortConfig &config, int32_t &error)
{
    UsbMachine *machine = UsbMachine::get(error);
    if (machine == nullptr)
        return nullptr;
    auto reader = machine->Take(config.profile);
    if (!reader) {
        error = QR_E_BACKEND;
        return nullptr;
    }
    return std::make_unique<UsbBackend>(*machine, config.profile, std::move(*reader));
}

} // namespace qrt
