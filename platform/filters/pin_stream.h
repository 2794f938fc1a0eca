#pragma once

// The capture stream of the device behind a filter's interface path: the
// device's capture pin (stream 0) opened through the capture host in the
// pin's first RGB24 format, paused then run, and read on a worker thread
// that keeps the newest frame. Once a read fails (the device went away)
// every later read fails with it.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/filters/graph.h"

namespace streaming {
class Adapter;
class CaptureHost;
class Pin;
} // namespace streaming

namespace filters {

class PinStream {
public:
    explicit PinStream(std::u16string path);
    ~PinStream();
    PinStream(const PinStream &) = delete;
    PinStream &operator=(const PinStream &) = delete;

    // Opens and runs the pin; S_OK when it already runs. Fails, with the
    // device's status, when the device is gone or refuses the pin, and with
    // the failed read's until a stream that a failed read ended is stopped.
    HRESULT StartStream();
    // Stops the pin and waits for the worker; S_OK when nothing runs.
    HRESULT StopStream();
    // The newest frame; S_FALSE while none has arrived since the start.
    HRESULT ReadFrame(VideoFrame &frame);

private:
    struct Picture {
        int width = 0;
        int height = 0;
        bool bottomUp = true;
    };
    void Stream(unsigned long bytes, Picture picture);
    // The adapter is still the machine's: its pin may be stopped and closed.
    bool AdapterLives() const;

    std::u16string path_;
    std::mutex control_; // start and stop
    std::unique_ptr<streaming::CaptureHost> host_;
    streaming::Adapter *adapter_ = nullptr;
    std::unique_ptr<streaming::Pin> pin_;
    std::thread worker_;
    std::atomic<bool> stopping_{false};

    std::mutex frameLock_;
    VideoFrame latest_;           // under frameLock_
    bool arrived_ = false;        // under frameLock_
    HRESULT failure_ = com::S_OK; // under frameLock_: the read that ended the stream
};

} // namespace filters
