/*
 * Plays a camera minidriver against the framework, with behaviour the tests can switch and
 * counters they can read. StubDriverEntry zeroes the counters and names RequestHandler, which
 * registers StubCallbacks at initialisation, answers data intersections itself and hands other
 * requests on to the framework. The framework then calls back: OnAllocateBandwidth notes the
 * picture size and picks the setting, OnUsbPacket follows the sequence bytes into frames, and
 * OnRawFrame turns an assembled frame into output. Switches and counters are globals shared by
 * tests and callbacks; loading the driver resets the counters but leaves the switches as they
 * were.
 */
#include "camera/driver/framework/testing/stub_camera.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace camframe::testing {

namespace {

// The framework is told this size in StubDriverEntry and hands the block to the callbacks as cam.
struct CameraContext {
    PDEVICE_OBJECT bus;
    uint32_t expected; // the next sequence byte
    // False until a packet with sequence 0 arrives, so the tail of a frame already under way is
    // passed over.
    bool inFrame;
    uint32_t frames;        // frames begun
    bool flagged;           // the camera flagged the frame in its header
    uint32_t width, height; // of the open format
};

// Read when the device initialises, so a test has to change it before the device starts.
ULONG controlFlags = CAMFRAME_CF_SAME_FORMAT | CAMFRAME_CF_EVENTS;

StubCounters counters;
std::vector<USHORT> pipeEntries;
std::atomic<uint32_t> stillEvery{0};
std::optional<uint8_t> setting = 13;
ULONG settingPipes = 2;
std::atomic<bool> answersFraming{false};
std::atomic<bool> rgb24{false};

constexpr ULONG RgbFormatSize = sizeof(KSDATAFORMAT) + sizeof(KS_VIDEOINFOHEADER);
// Raw frames of the RGB24 mode are at most the camera's largest picture.
constexpr ULONG RgbRawBytes = 352 * 288;

// Rows are padded to whole 32-bit words: 5 pixels are 15 bytes, (120 + 31) / 32 * 4 = 16. The four
// listed widths need no padding; 352 gives 1056, exactly 3 * 352.
ULONG RgbStride(uint32_t width) { return (24 * width + 31) / 32 * 4; }

KS_DATARANGE_VIDEO MakeRgbRange(uint32_t width, uint32_t height)
{
    KS_DATARANGE_VIDEO r{};
    r.DataRange = {sizeof(KS_DATARANGE_VIDEO), 0, 0, 0, ks::MediaTypeVideo, ks::SubtypeRgb24, ks::FormatVideoInfo};
    r.FixedSizeSamples = 1;
    r.TemporalCompression = 1;
    r.StreamDescriptionFlags = 2;
    // In units of 100 ns: 10,000,000 / 30 = 333,333.
    r.VideoInfoHeader.AvgTimePerFrame = 10'000'000 / StubFramesPerSecond;
    r.VideoInfoHeader.bmiHeader.biSize = sizeof(KS_BITMAPINFOHEADER);
    r.VideoInfoHeader.bmiHeader.biWidth = static_cast<LONG>(width);
    r.VideoInfoHeader.bmiHeader.biHeight = static_cast<LONG>(height);
    r.VideoInfoHeader.bmiHeader.biPlanes = 1;
    r.VideoInfoHeader.bmiHeader.biBitCount = 24;
    r.VideoInfoHeader.bmiHeader.biSizeImage = RgbStride(width) * height;
    return r;
}

KS_DATARANGE_VIDEO rgbRanges[] = {MakeRgbRange(352, 288), MakeRgbRange(320, 240), MakeRgbRange(176, 144),
                                  MakeRgbRange(160, 120)};
// Points into rgbRanges, entry by entry, and its length is the count the pin reports, so a new
// size has to be added to both arrays.
KSDATAFORMAT *rgbFormats[] = {&rgbRanges[0].DataRange, &rgbRanges[1].DataRange, &rgbRanges[2].DataRange,
                              &rgbRanges[3].DataRange};

// The format of the RGB24 mode for a range of it; none when it is not one.
std::vector<uint8_t> RgbIntersection(const KSDATARANGE *asked)
{
    // The size is checked before the cast below, which reads fields beyond the plain KSDATARANGE.
    // An empty result becomes STATUS_NO_MATCH in RequestHandler.
    if (asked->FormatSize != sizeof(KS_DATARANGE_VIDEO) || !(asked->SubFormat == ks::SubtypeRgb24))
        return {};
    const auto *range = reinterpret_cast<const KS_DATARANGE_VIDEO *>(asked);
    for (const KS_DATARANGE_VIDEO &r : rgbRanges) {
        if (r.VideoInfoHeader.bmiHeader.biWidth != range->VideoInfoHeader.bmiHeader.biWidth ||
            r.VideoInfoHeader.bmiHeader.biHeight != range->VideoInfoHeader.bmiHeader.biHeight)
            continue;
        std::vector<uint8_t> format(RgbFormatSize);
        // A format is shorter than the range it comes from: the common header and the video header
        // only. FormatSize is therefore rewritten, and SampleSize, zero in the range, becomes the
        // picture's bytes.
        KSDATAFORMAT header = r.DataRange;
        header.FormatSize = RgbFormatSize;
        header.SampleSize = r.VideoInfoHeader.bmiHeader.biSizeImage;
        std::memcpy(format.data(), &header, sizeof header);
        std::memcpy(format.data() + sizeof header, &r.VideoInfoHeader, sizeof r.VideoInfoHeader);
        return format;
    }
    return {};
}

// The raw pixels at the camera's size as the open format's bottom-up
// blue-green-red; the bytes written.
ULONG RgbFrame(const CameraContext &c, const usb::CameraFrameHeader &header, const uint8_t *pixels, ULONG bytes,
               uint8_t *output, ULONG outputSize)
{
    const uint32_t w = c.width, h = c.height, stride = RgbStride(w);
    // These checks bound the loops below: the source index stays under width * height and the last
    // output row ends at stride * h. A frame that fails them yields 0 bytes.
    if (header.width == 0 || header.height == 0 || bytes < uint32_t{header.width} * header.height ||
        outputSize < stride * h)
        return 0;
    for (uint32_t y = 0; y < h; ++y) {
        // Nearest pixel by integer scaling: from 352 x 288 to 176 x 144, output row 10 takes
        // source row 10 * 288 / 144 = 20, and column 5 takes column 10.
        const uint8_t *source = pixels + size_t{y * header.height / h} * header.width;
        // Bottom-up: the top source row, y = 0, goes to the last row of the buffer.
        uint8_t *row = output + size_t{h - 1 - y} * stride;
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t colour = StubRgb24Colour(source[x * header.width / w]);
            row[3 * x] = static_cast<uint8_t>(colour);
            row[3 * x + 1] = static_cast<uint8_t>(colour >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(colour >> 16);
        }
    }
    return stride * h;
}

// value and length live in this call's frame, so it must run below DISPATCH_LEVEL, where
// CamFrameVendorRequest finishes before it returns; at or above that level the request would be
// queued with pointers to them.
NTSTATUS WriteRegister(PVOID cam, USHORT address, UCHAR value)
{
    ULONG length = 1;
    return CamFrameVendorRequest(cam, 0, 0, address, &value, &length, FALSE, nullptr, nullptr);
}

NTSTATUS SelectSetting(PVOID cam, UCHAR alternate)
{
    // With no setting chosen nothing is sent, neither on allocating bandwidth nor on freeing it.
    if (!setting)
        return STATUS_SUCCESS;
    // The interface block varies in length with its pipes. Words of 64 bits keep it aligned, and
    // the size is rounded up: 60 bytes take 8 words.
    std::vector<uint64_t> block((GET_USBD_INTERFACE_SIZE(settingPipes) + 7) / 8, 0);
    auto *info = reinterpret_cast<PUSBD_INTERFACE_INFORMATION>(block.data());
    info->Length = static_cast<USHORT>(GET_USBD_INTERFACE_SIZE(settingPipes));
    info->AlternateSetting = alternate;
    // The framework refreshes its own pipe handles only if the answer is as long as its stored
    // interface, so this count should be that of the configured interface.
    info->NumberOfPipes = settingPipes;
    return CamFrameSelectAlternateSetting(cam, info);
}

NTSTATUS OnInitialize(PDEVICE_OBJECT, PVOID)
{
    ++counters.initialize;
    return STATUS_SUCCESS;
}

NTSTATUS OnUninitialize(PDEVICE_OBJECT, PVOID)
{
    ++counters.uninitialize;
    return STATUS_SUCCESS;
}

// Returns the packet's length for a packet that belongs to a frame and 0 for one to pass over.
// Sequence 0 begins a frame, 0xFF belongs to none, and 1 to 254 number the packets that follow.
ULONG OnUsbPacket(PDEVICE_OBJECT, PVOID cam, PVOID, USBD_ISO_PACKET_DESCRIPTOR *syncPacket, PUCHAR syncByte,
                  USBD_ISO_PACKET_DESCRIPTOR *packet, PUCHAR data, PBOOLEAN complete, PULONG flags, PULONG)
{
    auto *c = static_cast<CameraContext *>(cam);
    if (!USBD_SUCCESS(packet->Status) || packet->Length == 0)
        return 0;
    // Counted ahead of the sequence checks, so packets outside a frame count too.
    if (syncPacket->Length == 1 && (*syncByte & 0x80)) {
        ++counters.syncPackets;
        if (packet->Length >= 2 && data[1] == *syncByte)
            ++counters.syncMatched;
    }
    const UCHAR sequence = data[0];
    if (sequence == 0xFF)
        return 0;
    // Completes the frame before this one and starts the next, whose second packet must carry 1.
    if (sequence == 0) {
        *complete = TRUE;
        c->inFrame = true;
        c->expected = 1;
        ++c->frames;
        // A drop set here would fall on the frame this packet ends, so the
        // flag waits for the frame's next packet.
        c->flagged = packet->Length > sizeof(usb::CameraFrameHeader) && (data[1 + 6] & 1);
        return packet->Length;
    }
    if (!c->inFrame)
        return 0;
    // A gap drops the frame: with 5 expected and 7 received the flag is set, and 8 is expected
    // next. A frame flagged in its header is marked on each packet after the first.
    if (sequence != c->expected || c->flagged)
        *flags |= CAMFRAME_PKT_DROP;
    // Marked on the frame's second packet: the frame being assembled.
    if (sequence == 1 && stillEvery != 0 && c->frames % stillEvery == 0)
        *flags |= CAMFRAME_PKT_THIS_STILL;
    // Wraps from 254 to 1, since 0 and 255 have meanings of their own.
    c->expected = sequence >= 254 ? 1 : sequence + 1;
    return packet->Length;
}

void OnNewFrame(PVOID, PVOID, ULONG, PULONG) { ++counters.newFrames; }

// The frame without the camera's header.
NTSTATUS OnRawFrame(PDEVICE_OBJECT, PVOID cam, PVOID, PVOID output, ULONG outputSize, PVOID raw, ULONG, ULONG,
                    PULONG returned, ULONG received, ULONG)
{
    // No output buffer means the frame was cancelled; it is counted apart from the raw frames.
    if (output == nullptr) {
        ++counters.cancelledFrames;
        return STATUS_CANCELLED;
    }
    ++counters.rawFrames;
    usb::CameraFrameHeader header;
    // Must precede the subtractions below, which are unsigned and would wrap to a huge size for a
    // frame shorter than its header.
    if (received < sizeof header) {
        *returned = 0;
        return STATUS_SUCCESS;
    }
    std::memcpy(&header, raw, sizeof header);
    if (rgb24) {
        *returned = RgbFrame(*static_cast<CameraContext *>(cam), header, static_cast<PUCHAR>(raw) + sizeof header,
                             std::min(received - static_cast<ULONG>(sizeof header), header.length),
                             static_cast<PUCHAR>(output), outputSize);
        return STATUS_SUCCESS;
    }
    // The smallest of what arrived, what the header announces and what the buffer holds.
    const ULONG bytes = std::min({received - static_cast<ULONG>(sizeof header), header.length, outputSize});
    std::memcpy(output, static_cast<PUCHAR>(raw) + sizeof header, bytes);
    *returned = bytes;
    return STATUS_SUCCESS;
}

// inFrame is cleared before the register is written, so the new capture begins at a frame's first
// packet and not in the middle of one.
NTSTATUS OnStartCapture(PDEVICE_OBJECT, PVOID cam, ULONG)
{
    ++counters.startCapture;
    static_cast<CameraContext *>(cam)->inFrame = false;
    return WriteRegister(cam, 0x8112, 0x30);
}

NTSTATUS OnStopCapture(PDEVICE_OBJECT, PVOID cam, ULONG)
{
    ++counters.stopCapture;
    return WriteRegister(cam, 0x8112, 0x00);
}

// Pipes beyond the entries a test gave fall back to the default. With none given, pipe 0 is
// shared, which Classify counts as two streams when it is an IN pipe.
NTSTATUS OnConfigure(PDEVICE_OBJECT, PVOID, PUSBD_INTERFACE_INFORMATION, PUSB_CONFIGURATION_DESCRIPTOR, ULONG pipes,
                     PUSHORT entries, PUSB_DEVICE_DESCRIPTOR)
{
    for (ULONG i = 0; i < pipes; ++i)
        entries[i] = i < pipeEntries.size()
                         ? pipeEntries[i]
                         : CamframePipeEntry(i == 0 ? CAMFRAME_PIPE_SHARED : CAMFRAME_PIPE_UNUSED, CAMFRAME_ASSOC_BOTH);
    return STATUS_SUCCESS;
}

NTSTATUS OnSaveState(PDEVICE_OBJECT, PVOID)
{
    ++counters.saveState;
    return STATUS_SUCCESS;
}

NTSTATUS OnRestoreState(PDEVICE_OBJECT, PVOID)
{
    ++counters.restoreState;
    return STATUS_SUCCESS;
}

// The video header follows the KSDATAFORMAT directly. In the RGB24 mode the raw size is not the
// format's: the camera sends a byte a pixel, 352 * 288 = 101,376, while the picture delivered
// takes 304,128. The camera's header is added in both modes.
NTSTATUS OnAllocateBandwidth(PDEVICE_OBJECT, PVOID cam, PULONG rawFrameSize, PVOID format, ULONG)
{
    ++counters.allocate;
    const auto *video = reinterpret_cast<const KS_VIDEOINFOHEADER *>(static_cast<const KSDATAFORMAT *>(format) + 1);
    auto *c = static_cast<CameraContext *>(cam);
    c->width = static_cast<uint32_t>(video->bmiHeader.biWidth);
    // A negative height marks a top-down picture; RgbFrame needs the number of rows.
    c->height = static_cast<uint32_t>(std::abs(video->bmiHeader.biHeight));
    *rawFrameSize = (rgb24 ? RgbRawBytes : video->bmiHeader.biSizeImage) + sizeof(usb::CameraFrameHeader);
    return SelectSetting(cam, setting.value_or(0));
}

NTSTATUS OnFreeBandwidth(PDEVICE_OBJECT, PVOID cam, ULONG)
{
    ++counters.free;
    return SelectSetting(cam, 0);
}

const CAMFRAME_CALLBACKS StubCallbacks = {nullptr,        OnInitialize,        OnUninitialize, OnUsbPacket, OnNewFrame,
                                          OnRawFrame,     OnStartCapture,      OnStopCapture,  OnConfigure, OnSaveState,
                                          OnRestoreState, OnAllocateBandwidth, OnFreeBandwidth};

KSDATAFORMAT formatEntry = {
    sizeof(KS_DATAFORMAT_VIDEOINFOHEADER), 0, 0, 0, ks::MediaTypeVideo, {}, ks::FormatVideoInfo};
KSDATAFORMAT *formats[] = {&formatEntry};

// The stub's own stream handlers, ahead of the framework's.
void CameraData(PHW_STREAM_REQUEST_BLOCK, PVOID, PBOOLEAN) { ++counters.cameraData; }

// Returning with handled untouched leaves the request to the framework. When it answers, it
// completes the request itself, so handled must be set to keep the framework from answering again.
void CameraControl(PHW_STREAM_REQUEST_BLOCK srb, PVOID, PBOOLEAN handled)
{
    ++counters.cameraControl;
    if (!answersFraming || srb->Command != SRB_GET_STREAM_PROPERTY)
        return;
    STREAM_PROPERTY_DESCRIPTOR *p = srb->CommandData.PropertyInfo;
    if (!(p->Property->Set == ks::PropertySetConnection) || p->Property->Id != KSPROPERTY_CONNECTION_ALLOCATORFRAMING)
        return;
    ++counters.cameraTook;
    *handled = TRUE;
    KSALLOCATOR_FRAMING framing{0, 1, StubFramingFrames, 0, 0, 0};
    std::memcpy(p->PropertyInfo, &framing, sizeof framing);
    srb->ActualBytesTransferred = sizeof framing;
    srb->Status = STATUS_SUCCESS;
    StreamClassStreamNotification(StreamRequestComplete, srb->StreamObject, srb);
}

// The first call to the framework fetches the context and the bus, the last one passes the request
// on. What the stub adds in between must be in place by then: the stream slots, the callbacks, the
// format list.
void RequestHandler(PHW_STREAM_REQUEST_BLOCK srb)
{
    PDEVICE_OBJECT bus = nullptr;
    PVOID cam = CamFrameReceivePacket(srb, nullptr, &bus, FALSE);
    if (srb->Command == SRB_GET_DATA_INTERSECTION) {
        // The stub's one format, for a range of its kind on the capture pin.
        STREAM_DATA_INTERSECT_INFO *i = srb->CommandData.IntersectInfo;
        const std::vector<uint8_t> format = rgb24 ? RgbIntersection(i->DataRange) : StubFormat();
        // Set for the failing cases as well, so a caller asking with a zero buffer gets
        // STATUS_BUFFER_OVERFLOW and the size to allocate.
        srb->ActualBytesTransferred = static_cast<ULONG>(format.size());
        if (i->StreamNumber != 0 || !(i->DataRange->Specifier == ks::FormatVideoInfo) || format.empty())
            srb->Status = STATUS_NO_MATCH;
        else if (i->SizeOfDataFormatBuffer == 0)
            srb->Status = STATUS_BUFFER_OVERFLOW;
        else if (i->SizeOfDataFormatBuffer < format.size())
            srb->Status = STATUS_BUFFER_TOO_SMALL;
        else {
            std::memcpy(i->DataFormatBuffer, format.data(), format.size());
            srb->Status = STATUS_SUCCESS;
        }
        // Completed here, so the request must not reach the second call below.
        StreamClassDeviceNotification(DeviceRequestComplete, srb->HwDeviceExtension, srb);
        return;
    }
    if (srb->Command == SRB_OPEN_STREAM) {
        srb->StreamObject->ReceiveDataPacket = CamframeStreamSlot(CameraData);
        srb->StreamObject->ReceiveControlPacket = CamframeStreamSlot(CameraControl);
    }
    if (srb->Command == SRB_INITIALIZE_DEVICE) {
        static_cast<CameraContext *>(cam)->bus = bus;
        CamFrameRegisterCallbacks(cam, &StubCallbacks, CAMFRAME_VERSION, controlFlags);
    }
    if (srb->Command == SRB_GET_STREAM_INFO) {
        auto *d = static_cast<HW_STREAM_DESCRIPTOR *>(srb->CommandData.StreamBuffer);
        // Chosen when the stream information is asked for; switching the RGB24 mode later does not
        // change a list already given.
        d->StreamInfo[0].NumberOfFormatArrayEntries = rgb24 ? std::size(rgbFormats) : 1;
        d->StreamInfo[0].StreamFormatsArray = rgb24 ? rgbFormats : formats;
    }
    CamFrameReceivePacket(srb, nullptr, nullptr, TRUE);
}

} // namespace

StubCounters &stubCounters() { return counters; }

void SetStubControlFlags(ULONG flags) { controlFlags = flags; }

void SetStubPipeEntries(std::vector<USHORT> entries) { pipeEntries = std::move(entries); }

void SetStubStillEvery(uint32_t n) { stillEvery = n; }

void SetStubAnswersFraming(bool answers) { answersFraming = answers; }

void SetStubRgb24(bool on) { rgb24 = on; }

std::vector<uint8_t> StubRgb24Range(uint32_t width, uint32_t height)
{
    const KS_DATARANGE_VIDEO r = MakeRgbRange(width, height);
    std::vector<uint8_t> bytes(sizeof r);
    std::memcpy(bytes.data(), &r, sizeof r);
    return bytes;
}

uint32_t StubRgb24Colour(uint8_t pixel)
{
    // Each field is stretched to 0 to 255: 0xB6 has red 5, green 5 and blue 2, giving 5 * 255 / 7
    // = 182 twice and 2 * 255 / 3 = 170, so 0xB6B6AA.
    const uint32_t red = (pixel >> 5) * 255 / 7, green = ((pixel >> 2) & 7) * 255 / 7, blue = (pixel & 3) * 255 / 3;
    return red << 16 | green << 8 | blue;
}

void SetStubSetting(std::optional<uint8_t> alternate, ULONG pipes)
{
    setting = alternate;
    settingPipes = pipes;
}

NTSTATUS StubDriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath)
{
    // The counters outlive the device, so each load starts them again from zero. A counter added
    // to StubCounters has to be listed here too.
    for (auto *counter :
         {&counters.initialize, &counters.uninitialize, &counters.startCapture, &counters.stopCapture,
          &counters.allocate, &counters.free, &counters.saveState, &counters.restoreState, &counters.rawFrames,
          &counters.newFrames, &counters.droppedFrames, &counters.syncPackets, &counters.syncMatched,
          &counters.cameraData, &counters.cameraControl, &counters.cameraTook, &counters.cancelledFrames})
        *counter = 0;
    return CamFrameDriverEntry(driver, registryPath, sizeof(CameraContext), 4, RequestHandler);
}

std::vector<uint8_t> StubFormat(uint32_t width, uint32_t height, uint32_t biSize)
{
    // At least 40 bytes are kept for the bitmap header, so the copy of the whole video header fits
    // even when a test asks for a smaller biSize. A larger one leaves zeros at the end.
    std::vector<uint8_t> bytes(sizeof(KSDATAFORMAT) + offsetof(KS_VIDEOINFOHEADER, bmiHeader) + std::max(biSize, 40u));
    KSDATAFORMAT format = formatEntry;
    format.FormatSize = static_cast<ULONG>(bytes.size());
    KS_VIDEOINFOHEADER video{};
    video.AvgTimePerFrame = 10'000'000 / StubFramesPerSecond;
    video.bmiHeader.biSize = biSize;
    video.bmiHeader.biWidth = static_cast<LONG>(width);
    video.bmiHeader.biHeight = static_cast<LONG>(height);
    video.bmiHeader.biPlanes = 1;
    video.bmiHeader.biBitCount = 8;
    video.bmiHeader.biSizeImage = width * height;
    std::memcpy(bytes.data(), &format, sizeof format);
    std::memcpy(bytes.data() + sizeof format, &video, sizeof video);
    return bytes;
}

} // namespace camframe::testing
