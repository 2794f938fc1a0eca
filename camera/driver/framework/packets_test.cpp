// Packets into frames, on records set up by hand: a scripted camera says
// what each packet of a slot holds, and the frame work items run when the
// test says, so that each case is one exact run of the assembly.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>

#include "camera/driver/framework/records.h"
#include "platform/kernel/testing/kernel_test.h"

namespace {

using namespace camframe;

// One header byte and up to seven bytes of picture data. Being below 16, it also keeps the bytes
// of neighbouring packets distinct in PacketByte, which steps by 16 per packet.
constexpr ULONG PacketSize = 8;

// What the camera says of one packet.
struct Packet {
    ULONG length; // valid bytes, its header byte included
    // Set on the first packet of a new frame: it closes the frame before it, and the packet's own
    // bytes belong to the new one.
    bool complete = false;
    ULONG flags = 0;
    ULONG offset = 0;          // the valid-data offset it sets
    ULONG actual = PacketSize; // bytes the packet carried
};

// Shared with ScriptedPacket, which is a plain function with no fixture to reach. RunPackets sets
// both afresh for every slot.
std::vector<Packet> script;
size_t scripted = 0;

ULONG ScriptedPacket(PDEVICE_OBJECT, PVOID, PVOID, USBD_ISO_PACKET_DESCRIPTOR *, PUCHAR, USBD_ISO_PACKET_DESCRIPTOR *,
                     PUCHAR, PBOOLEAN complete, PULONG flags, PULONG offset)
{
    // Answers are handed out strictly in call order, one per packet. There is no bounds check:
    // RunPackets pads the script to a full slot so that the index stays inside it.
    const Packet &p = script[scripted++];
    *complete = p.complete;
    *flags = p.flags;
    *offset = p.offset;
    return p.length;
}

void NewFrame(PVOID, PVOID, ULONG, PULONG) {}

// Passes the assembled bytes through unchanged, cut to the output's size, so that what a read
// delivers can be compared byte for byte with the packets it came from.
NTSTATUS RawFrame(PDEVICE_OBJECT, PVOID, PVOID, PVOID output, ULONG outputSize, PVOID raw, ULONG, ULONG,
                  PULONG returned, ULONG received, ULONG)
{
    *returned = std::min(received, outputSize);
    std::memcpy(output, raw, *returned);
    return STATUS_SUCCESS;
}

// Byte k of packet i.
uint8_t PacketByte(ULONG i, ULONG k) { return static_cast<uint8_t>(i * 16 + k); }

// n bytes of packet i from byte k on.
std::vector<uint8_t> Bytes(ULONG i, ULONG k, ULONG n)
{
    std::vector<uint8_t> out;
    for (ULONG j = 0; j < n; ++j)
        out.push_back(PacketByte(i, k + j));
    return out;
}

// The left side is taken by value, so appending changes a copy and sums can be chained.
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Holds a device, a capture channel and one transfer slot with no driver or bus behind them. Queue
// puts reads on a channel, RunPackets pushes one slot through ProcessPackets, and WhereIs and data
// tell what became of each read.
class PacketProcessing : public kernel::testing::KernelTest {
protected:
    struct TestRead {
        // The spare 32 bytes leave room to round the record's address up to 16, which takes 15 at
        // most.
        std::vector<uint8_t> extension = std::vector<uint8_t>(ReadRecordSize + 32);
        HW_STREAM_REQUEST_BLOCK srb{};
        HW_STREAM_OBJECT object{};
        KSSTREAM_HEADER header{};
        std::vector<uint8_t> output;
        Read *read = nullptr;
    };

    PacketProcessing() : KernelTest(kernel::SchedulerMode::Manual)
    {
        dev_.Signature = SignatureDevice;
        dev_.Cam = &cam_;
        dev_.Callbacks.OnUsbPacket = ScriptedPacket;
        dev_.Callbacks.OnNewFrame = NewFrame;
        dev_.Callbacks.OnRawFrame = RawFrame;
        KeInitializeSpinLock(&dev_.WorkerHandoffLock);
        PrepareChannel(capture_, 0);
        dev_.Channels[0] = &capture_;
        slot_.Signature = SignatureTransfer;
        slot_.Dev = &dev_;
        slot_.Chan = &capture_;
        slot_.Buffer = buffer_.data();
        slot_.Urb = reinterpret_cast<PURB>(urb_.data());
    }
    ~PacketProcessing() override
    {
        // What no frame took back.
        for (TestRead &r : reads_) {
            if (r.read->RawBuffer != nullptr)
                ExFreePoolWithTag(r.read->RawBuffer, PoolTagWdm);
        }
        EndMachine();
    }

    // The list head points at itself once initialised, so this must run on the channel where it
    // will stay, and again after the channel has been overwritten.
    void PrepareChannel(Channel &chan, UCHAR stream)
    {
        chan.Signature = SignatureChannel;
        chan.Dev = &dev_;
        chan.Stream = stream;
        chan.Allocated = TRUE;
        chan.Streaming = 1;
        chan.Virtual = stream == 1;
        InitializeListHead(&chan.Waiting);
        KeInitializeSpinLock(&chan.CurrentLock);
        KeInitializeSpinLock(&chan.WaitingLock);
        // Count and limit are both 1, so one holder at a time.
        KeInitializeSemaphore(&chan.WorkerLock, 1, 1);
    }

    // A still channel fed from the capture pipe.
    void AddStill()
    {
        PrepareChannel(still_, 1);
        dev_.Channels[1] = &still_;
    }

    // A read waiting on the channel, its raw buffer of that size.
    void Queue(const std::string &name, Channel &chan, ULONG rawSize)
    {
        TestRead &r = reads_.emplace_back();
        // Rounds up to a multiple of 16: 0x1008 + 15 is 0x1017, which masks down to 0x1010. An
        // address already aligned stays as it is.
        const auto at = (reinterpret_cast<uintptr_t>(r.extension.data()) + 15) & ~uintptr_t{15};
        r.read = reinterpret_cast<Read *>(at);
        *r.read = {};
        r.read->Signature = SignatureRead;
        r.read->Srb = &r.srb;
        r.read->RawBuffer = static_cast<PUCHAR>(ExAllocatePoolWithTag(NonPagedPool, rawSize, PoolTagWdm));
        r.read->RawBufferSize = rawSize;
        r.output.assign(64, 0);
        r.header.Size = sizeof r.header;
        r.header.Data = r.output.data();
        r.header.FrameExtent = static_cast<ULONG>(r.output.size());
        // The mark of an unfinished read: WhereIs and data take any other status to mean
        // delivered.
        r.srb.Status = STATUS_PENDING;
        r.srb.StreamObject = &r.object;
        r.srb.SRBExtension = r.read;
        r.srb.CommandData.DataBufferArray = &r.header;
        named_[name] = &r;
        // Added at the tail, so reads are taken in the order they were queued.
        ExInterlockedInsertTailList(&chan.Waiting, &r.read->Link, &chan.WaitingLock);
    }

    // One slot of the script's packets (the rest empty), then the frame
    // work items it queued.
    void RunPackets(std::vector<Packet> packets)
    {
        // An empty packet has length 0 and no new-frame mark, so the padding neither adds bytes
        // nor closes the last frame, which therefore stays current. A script longer than a slot
        // would be cut off here.
        packets.resize(PacketsPerSlot, Packet{0});
        script = packets;
        scripted = 0;
        URB_ISOCH_TRANSFER &iso = slot_.Urb->UrbIsochronousTransfer;
        iso.NumberOfPackets = PacketsPerSlot;
        for (ULONG i = 0; i < PacketsPerSlot; ++i) {
            iso.IsoPacket[i] = {i * PacketSize, packets[i].actual, USBD_STATUS_SUCCESS};
            // Packet data begins PacketsPerSlot bytes into the buffer, so packet 2 starts at
            // PacketsPerSlot + 16. All eight bytes are filled even where the packet carried fewer,
            // so copying too far shows up as extra data.
            for (ULONG k = 0; k < PacketSize; ++k)
                buffer_[PacketsPerSlot + i * PacketSize + k] = PacketByte(i, k);
        }
        {
            // As the slot's completion routine runs it.
            const kernel::IrqlScope dispatch(DISPATCH_LEVEL);
            ProcessPackets(&slot_);
        }
        // ProcessPackets only queues the frame work; the reads are completed here, once back below
        // dispatch level.
        machine().scheduler().RunAll();
    }

    // The order matters: Outcome::where holds these values as plain numbers.
    enum class Where { Delivered, Current, Waiting };
    Where WhereIs(const std::string &name) const
    {
        const TestRead &r = *named_.at(name);
        if (r.srb.Status != STATUS_PENDING)
            return Where::Delivered;
        // Waiting is what remains when a read is neither delivered nor current; the list itself is
        // not searched.
        return capture_.Current == r.read || still_.Current == r.read ? Where::Current : Where::Waiting;
    }
    // The bytes delivered, or assembled so far.
    std::vector<uint8_t> data(const std::string &name) const
    {
        const TestRead &r = *named_.at(name);
        if (r.srb.Status != STATUS_PENDING)
            return {r.output.begin(), r.output.begin() + r.header.DataUsed};
        // A read no frame has touched has a write offset of 0 and so gives no bytes.
        return {r.read->RawBuffer, r.read->RawBuffer + r.read->WriteOffset};
    }

    UCHAR cam_[16] = {};
    Device dev_{};
    Channel capture_{};
    Channel still_{};
    Slot slot_{};
    std::vector<uint8_t> buffer_ = std::vector<uint8_t>((PacketSize + 1) * PacketsPerSlot);
    // Whole 64-bit words keep the URB aligned. The extra one makes up for the division rounding
    // down: 100 bytes would give 12 + 1 words, or 104 bytes.
    std::vector<uint64_t> urb_ = std::vector<uint64_t>(GET_ISO_URB_SIZE(PacketsPerSlot) / 8 + 1);
    // A deque because the records hold pointers into their own TestRead, and adding at the end
    // doesn't move the elements already there.
    std::deque<TestRead> reads_;
    std::map<std::string, TestRead *> named_;
};

struct Outcome {
    std::string read;
    int where; // 0 delivered, 1 current, 2 waiting
    std::vector<uint8_t> data;
};

struct Case {
    const char *what;
    // The size decides what fits, packet by packet: with 10 bytes, packet 0 takes 7, the 7 of
    // packet 1 don't fit in the 3 left and are skipped whole, and the 2 of packet 2 still go in.
    std::vector<std::pair<std::string, ULONG>> captureReads, stillReads; // name, raw buffer size
    std::vector<Packet> packets;
    std::vector<Outcome> outcomes;
};

TEST_F(PacketProcessing, Table)
{
    // The copy starts after the header byte plus the offset and takes length - 1 bytes, cut at
    // what the packet carried. Length 5 with offset 2 gives 4 bytes from byte 3. Length 8 with
    // offset 3 would run from byte 4 to 10, but with 6 bytes carried only bytes 4 and 5 are
    // copied.
    const Case cases[] = {
        {"the camera's header byte is never copied",
         {{"A", 64}},
         {},
         {{8, true}, {8}, {8}},
         {{"A", 1, Bytes(0, 1, 7) + Bytes(1, 1, 7) + Bytes(2, 1, 7)}}},
        {"the valid-data offset moves the copy", {{"A", 64}}, {}, {{5, true, 0, 2}}, {{"A", 1, Bytes(0, 3, 4)}}},
        {"a length past what the packet carried is cut to it",
         {{"A", 64}},
         {},
         {{8, true, 0, 0, 4}, {8, false, 0, 3, 6}},
         {{"A", 1, Bytes(0, 1, 3) + Bytes(1, 4, 2)}}},
        {"returns of 1 and 0 carry nothing", {{"A", 64}}, {}, {{1, true}, {0}, {1}}, {{"A", 1, {}}}},
        {"a finished frame is delivered; with no read waiting the next one is lost",
         {{"A", 64}},
         {},
         {{8, true}, {8}, {2, true}, {8}, {8, true}, {8}},
         {{"A", 0, Bytes(0, 1, 7) + Bytes(1, 1, 7)}}},
        {"a dropped frame's read takes the next frame",
         {{"A", 64}, {"B", 64}},
         {},
         {{8, true}, {8, false, CAMFRAME_PKT_DROP}, {8, true}, {8}},
         {{"A", 1, Bytes(2, 1, 7) + Bytes(3, 1, 7)}, {"B", 2, {}}}},
        {"only what fits is copied",
         {{"A", 10}},
         {},
         {{8, true}, {8}, {3}},
         {{"A", 1, Bytes(0, 1, 7) + Bytes(2, 1, 2)}}},
        {"a still-marked frame also fills the still read",
         {{"A", 64}},
         {{"S", 64}},
         {{8, true}, {8, false, CAMFRAME_PKT_THIS_STILL}, {8, true}},
         {{"A", 0, Bytes(0, 1, 7) + Bytes(1, 1, 7)}, {"S", 0, Bytes(0, 1, 7) + Bytes(1, 1, 7)}}},
        {"a frame that starts with the next-still flag goes to the still read",
         {{"A", 64}},
         {{"S", 64}},
         {{8, true, CAMFRAME_PKT_NEXT_STILL}, {8}, {8, true}},
         {{"S", 0, Bytes(0, 1, 7) + Bytes(1, 1, 7)}, {"A", 1, Bytes(2, 1, 7)}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Cases without still reads run with no second channel at all, so the capture path is also
        // tried alone.
        if (!c.stillReads.empty())
            AddStill();
        for (const auto &[name, size] : c.captureReads)
            Queue(name, capture_, size);
        for (const auto &[name, size] : c.stillReads)
            Queue(name, still_, size);
        RunPackets(c.packets);
        for (const Outcome &o : c.outcomes) {
            SCOPED_TRACE(o.read);
            EXPECT_EQ(static_cast<int>(WhereIs(o.read)), o.where);
            EXPECT_EQ(data(o.read), o.data);
        }
        // The next case starts on fresh channels.
        for (TestRead &r : reads_) {
            if (r.read->RawBuffer != nullptr)
                ExFreePoolWithTag(r.read->RawBuffer, PoolTagWdm);
            r.read->RawBuffer = nullptr;
        }
        // Both go together, since the map points into the deque.
        reads_.clear();
        named_.clear();
        // Also clears Current, which may still point at a read just destroyed, and the list head,
        // which is why the channel is prepared again below.
        capture_ = {};
        still_ = {};
        dev_.Channels[1] = nullptr;
        PrepareChannel(capture_, 0);
    }
}

TEST_F(PacketProcessing, ADroppedFrameLeavesTheFrameCountAsItWas)
{
    Queue("A", capture_, 64);
    // Packet 1 drops the frame begun by packet 0, and its read is used again for the frame packet
    // 2 begins. Packet 3 closes that one, so A is delivered and the count goes from 0 to 1.
    RunPackets({{8, true}, {8, false, CAMFRAME_PKT_DROP}, {8, true}, {8, true}});
    EXPECT_EQ(WhereIs("A"), Where::Delivered);
    EXPECT_EQ(capture_.FramesCompleted, 1) << "one frame kept, one dropped";
}

} // namespace
