/*
 * Plays the card reader's side of the USB bus: it hands out descriptors, takes command frames and
 * returns the chips' answers. OnTransfer passes a command frame to Respond, which runs it on one
 * of the two chips and yields an answer frame. Answers and bulk reads wait in two queues, and
 * Serve pairs them oldest first, whichever side arrived earlier. The queues and the chips are
 * shared under mutex_, while transfers are completed outside it.
 */
#include "platform/readeraccess/usb/usb_reader_device.h"

#include <cstring>

#include "platform/readeraccess/qrtapi.h"
#include "platform/readeraccess/sim/sim_card.h"
#include "platform/readeraccess/sim/sim_sam.h"
#include "platform/readeraccess/usb/reader_frame.h"

namespace qrt {

namespace {

// Two-byte fields go low byte first: the vendor id 0x2F1E is sent as 0x1E, 0x2F. The leading 18 is
// the descriptor's own length and must match the number of bytes.
const std::vector<uint8_t> DeviceDescriptor = {18,
                                               1,
                                               0x00,
                                               0x02,
                                               0xFF,
                                               0,
                                               0,
                                               64,
                                               static_cast<uint8_t>(UsbReaderDevice::VendorId & 0xFF),
                                               static_cast<uint8_t>(UsbReaderDevice::VendorId >> 8),
                                               static_cast<uint8_t>(UsbReaderDevice::ProductId & 0xFF),
                                               static_cast<uint8_t>(UsbReaderDevice::ProductId >> 8),
                                               0x00,
                                               0x01,
                                               0,
                                               0,
                                               0,
                                               1};

// The 39 is the length of the whole block: 9 for the configuration, 9 for the interface and 3
// times 7 for the endpoints. Adding an endpoint means changing both that total and the endpoint
// count 3 in the interface line.
const std::vector<uint8_t> ConfigurationDescriptor = {
    9, 2, 39,   0, 1,  1,    0,  0x80, 50, // one interface, bus powered
    9, 4, 0,    0, 3,  0xFF, 0,  0,    0,  // interface 0, vendor class
    7, 5, 0x81, 2, 64, 0,    0,            // bulk IN: the answers
    7, 5, 0x02, 2, 64, 0,    0,            // bulk OUT
    7, 5, 0x83, 3, 8,  0,    10,           // interrupt IN
};

} // namespace

UsbReaderDevice::UsbReaderDevice(sim::Profile profile)
{
    // Respond uses the frame's slot value as the index, so this order must agree with the
    // numbering of frame::Slot.
    chips_[0].chip = std::make_unique<sim::SimCard>(std::move(profile.card));
    chips_[1].chip = std::make_unique<sim::SimSam>(std::move(profile.sam));
}

// Answers for the device and its single configuration; any other request, one for strings
// included, gets an empty vector.
std::vector<uint8_t> UsbReaderDevice::Descriptor(uint8_t type, uint8_t index)
{
    if (type == 1 && index == 0)
        return DeviceDescriptor;
    if (type == 2 && index == 0)
        return ConfigurationDescriptor;
    return {};
}

// Under the lock: the answer frame of one command frame.
Bytes UsbReaderDevice::Respond(ByteView commandFrame)
{
    // A frame that cannot be decoded names no usable slot or operation, so its answer carries Card
    // and Status as placeholders. The host still gets one answer and its read does not hang.
    const auto command = frame::DecodeCommand(commandFrame);
    if (!command)
        return frame::Encode(
            frame::Answer{frame::Slot::Card, frame::Operation::Status, frame::Result::Malformed, 0, {}});
    Chip &c = chips_[static_cast<size_t>(command->slot)];
    frame::Answer a{command->slot, command->operation, frame::Result::Ok, 0, {}};
    switch (command->operation) {
    case frame::Operation::PowerOn:
        // Powering on a chip that is already powered resets it again, so the host always gets the
        // ATR of a fresh start.
        c.chip->Reset();
        c.powered = true;
        a.payload = c.chip->Atr();
        break;
    // Only the flag changes here; the chip itself is reset at the next PowerOn.
    case frame::Operation::PowerOff: c.powered = false; break;
    case frame::Operation::Exchange:
        // An unpowered chip never sees the command.
        if (!c.powered)
            a.result = frame::Result::NotPowered;
        else
            a.payload = c.chip->Transmit(command->payload);
        break;
    case frame::Operation::Status: break;
    }
    // Worked out after the switch, so the answer to PowerOn already says powered and the one to
    // PowerOff only present.
    a.cardStatus = c.powered ? QR_CARD_POWERED : QR_CARD_PRESENT;
    // The chip has already run the command at this point; only its answer is replaced, by an empty
    // one marked Malformed.
    if (a.payload.size() > frame::MaxPayload)
        a = {command->slot, command->operation, frame::Result::Malformed, a.cardStatus, {}};
    return frame::Encode(a);
}

void UsbReaderDevice::OnTransfer(std::shared_ptr<usb::Transfer> transfer)
{
    if (transfer->kind() == usb::Transfer::Kind::Control && !transfer->In() && transfer->Setup().bRequest == 0) {
        {
            const std::lock_guard lock(mutex_);
            // The answer is queued before the control write completes, so a host that reads right
            // after completion finds it.
            answers_.push_back(Respond(transfer->data()));
        }
        // The write succeeds at the USB level even for a malformed frame; the error travels in the
        // answer frame.
        transfer->Complete(USBD_STATUS_SUCCESS, transfer->data().size());
        Serve();
        return;
    }
    if (transfer->kind() == usb::Transfer::Kind::Bulk && transfer->In() && transfer->Endpoint() == AnswerEndpoint) {
        {
            // A read may come before its command; it then stays queued until a later Serve finds
            // an answer.
            const std::lock_guard lock(mutex_);
            reads_.push_back(std::move(transfer));
        }
        Serve();
        return;
    }
    if (transfer->kind() == usb::Transfer::Kind::Interrupt)
        return; // nothing to report: it waits until the device goes
    // The rest is refused with a stall: control reads, other request codes and writes to the bulk
    // OUT endpoint.
    transfer->Complete(USBD_STATUS_STALL_PID, 0);
}

// Gives waiting reads their answers, outside the lock.
void UsbReaderDevice::Serve()
{
    for (;;) {
        std::shared_ptr<usb::Transfer> read;
        Bytes bytes;
        {
            // Both entries are taken in one locked step, so two threads in Serve cannot mix up a
            // pair. The lock is released before Complete, so that a completion which submits the
            // next transfer can enter OnTransfer without deadlock.
            const std::lock_guard lock(mutex_);
            if (reads_.empty() || answers_.empty())
                return;
            read = std::move(reads_.front());
            reads_.pop_front();
            bytes = std::move(answers_.front());
            answers_.pop_front();
        }
        // A read too short for the answer gets what fits; the rest is lost,
        // as a real device's babble would be.
        const size_t n = std::min(bytes.size(), read->data().size());
        std::memcpy(read->data().data(), bytes.data(), n);
        read->Complete(USBD_STATUS_SUCCESS, n);
    }
}

} // namespace qrt
