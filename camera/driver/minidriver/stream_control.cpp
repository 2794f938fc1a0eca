// The camera's stream request handlers, ahead of the framework's: frame
// pacing reset at state changes, format proposals and changes checked
// against the pin's ranges.

#include "camera/driver/minidriver/camera_context.h"

namespace rvcamvd {

namespace {

// Answers a stream's format requests itself and leaves the other control requests to the
// framework. In StreamControl the handled flag carries that choice: TRUE means the request was
// completed here, FALSE that it is still open. State changes take the second path after resetting
// the pacing fields, with Now as the clock.
constexpr ULONG ProposeDataFormat = 10;
constexpr ULONG SetDataFormat = 13;
constexpr ULONG GetDataFormat = 14;

} // namespace

// Gives the performance counter in 100 ns units. The split keeps low * 10000000 within 64 bits; at
// 10 MHz a count of 30000000 gives 30000000, or 3 seconds.
LONGLONG Now()
{
    LARGE_INTEGER frequency;
    const LARGE_INTEGER counter = KeQueryPerformanceCounter(&frequency);
    const auto f = static_cast<ULONGLONG>(frequency.QuadPart);
    const auto value = static_cast<ULONGLONG>(counter.QuadPart);
    const ULONGLONG high = value >> 32, low = value & 0xFFFFFFFFu;
    return static_cast<LONGLONG>(((high << 32) / f) * 10000000 + (low * 10000000) / f);
}

void StreamData(PHW_STREAM_REQUEST_BLOCK, PVOID, PBOOLEAN) {}

void StreamControl(PHW_STREAM_REQUEST_BLOCK srb, PVOID cam, PBOOLEAN handled)
{
    CameraContext *c = ContextOf(cam);
    *handled = TRUE;
    srb->Status = STATUS_SUCCESS;
    switch (static_cast<ULONG>(srb->Command)) {
    case SRB_SET_STREAM_STATE:
        if (srb->CommandData.StreamState == KSSTATE_STOP) {
            c->DropFlag = 0;
        } else if (srb->CommandData.StreamState == KSSTATE_RUN) {
            c->Deadline = Now();
        }
        *handled = FALSE;
        return;
    case ProposeDataFormat:
        if (!FormatMatches(srb->CommandData.OpenFormat, srb->StreamObject->StreamNumber))
            srb->Status = STATUS_NO_MATCH;
        break;
    case SetDataFormat:
        if (!FormatMatches(srb->CommandData.OpenFormat, srb->StreamObject->StreamNumber)) {
            srb->Status = STATUS_NO_MATCH;
        } else if (c->InterfaceCopy.Header.Version != 0 && c->InterfaceCopy.SetStreamFormat != nullptr &&
                   c->InterfaceCopy.SetStreamFormat(cam, srb) == 1) {
            // The recorded size changes only after the callback has returned 1; otherwise the old
            // size stays.
            const KS_VIDEOINFOHEADER *video = VideoHeaderOf(srb->CommandData.OpenFormat);
            c->OpenWidth = static_cast<ULONG>(video->bmiHeader.biWidth);
            c->OpenHeight = static_cast<ULONG>(video->bmiHeader.biHeight);
        }
        break;
    case GetDataFormat: srb->Status = STATUS_NOT_IMPLEMENTED; break;
    default: *handled = FALSE; return;
    }
    // Only the three format commands get here. Completion hands the request back, so srb must not
    // be touched afterwards.
    StreamClassStreamNotification(StreamRequestComplete, srb->StreamObject, srb);
}

} // namespace rvcamvd
