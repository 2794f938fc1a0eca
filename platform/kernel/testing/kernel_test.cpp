#include "platform/kernel/testing/kernel_test.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kernel::testing {

namespace {

// A thread of the process as the system's scheduler sees it: whether it can
// run now, and how often it has left a processor.
struct ThreadMark {
    long id;
    bool runnable;
    unsigned long long switches;
    bool operator==(const ThreadMark &) const = default;
};

std::string ReadFile(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
}

// The number after the field's name in a thread's status ("<name>:\t<n>").
std::optional<unsigned long long> Field(const std::string &status, const char *name)
{
    const size_t at = status.find(name);
    if (at == std::string::npos)
        return std::nullopt;
    return std::strtoull(status.c_str() + at + std::char_traits<char>::length(name), nullptr, 10);
}

// Every thread of the process but the caller; a thread that ended while it
// was read counts as one that runs, so that the next look decides.
std::vector<ThreadMark> OtherThreads()
{
    const long self = ::syscall(SYS_gettid);
    std::vector<ThreadMark> marks;
    DIR *tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr)
        return {{0, true, 0}};
    while (const dirent *entry = ::readdir(tasks)) {
        const long id = std::strtol(entry->d_name, nullptr, 10);
        if (id <= 0 || id == self)
            continue;
        const std::string status = ReadFile(std::string("/proc/self/task/") + entry->d_name + "/status");
        const size_t state = status.find("State:\t");
        const auto voluntary = Field(status, "\nvoluntary_ctxt_switches:");
        const auto involuntary = Field(status, "\nnonvoluntary_ctxt_switches:");
        if (state == std::string::npos || state + 7 >= status.size() || !voluntary || !involuntary) {
            marks.push_back({id, true, 0});
            continue;
        }
        // Running or waiting for a processor, or in a wait of the system's
        // own (a disk) that ends by itself.
        const char letter = status[state + 7];
        marks.push_back({id, letter == 'R' || letter == 'D', *voluntary + *involuntary});
    }
    ::closedir(tasks);
    return marks;
}

bool AllAsleep(const std::vector<ThreadMark> &marks)
{
    for (const ThreadMark &m : marks) {
        if (m.runnable)
            return false;
    }
    return true;
}

} // namespace

bool WaitOnClock(Machine &machine, const std::function<bool()> &holds)
{
    // Shared with the listener: the clock may call a copy of it after the removal.
    struct Steps {
        std::mutex mutex;
        std::condition_variable moved;
        uint64_t count = 0;
    };
    auto steps = std::make_shared<Steps>();
    const size_t listener = machine.clock().AddListener([steps](LONGLONG) {
        {
            const std::lock_guard lock(steps->mutex);
            ++steps->count;
        }
        steps->moved.notify_all();
    });
    const auto end = std::chrono::steady_clock::now() + TestWatchdog;
    bool held = false;
    for (;;) {
        uint64_t seen;
        {
            const std::lock_guard lock(steps->mutex);
            seen = steps->count;
        }
        held = holds();
        if (held)
            break;
        std::unique_lock lock(steps->mutex);
        if (!steps->moved.wait_until(lock, end, [&] { return steps->count != seen; })) {
            lock.unlock();
            held = holds();
            break;
        }
    }
    machine.clock().RemoveListener(listener);
    return held;
}

ClockPump::ClockPump(Machine &machine, std::chrono::nanoseconds step) : machine_(machine), step_(step)
{
    thread_ = std::thread([this] {
        while (!stopping_) {
            {
                const std::lock_guard lock(mutex_);
                if (AtRest()) {
                    machine_.clock().Advance(step_);
                    continue;
                }
            }
            std::this_thread::yield();
        }
    });
}

ClockPump::~ClockPump() { Stop(); }

void ClockPump::Stop()
{
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
}

// Two looks at the threads, each finding every one asleep, with none given
// a processor in between: no thread ran between them, so none was woken to
// go on without the clock. A task the scheduler queued needs no look of its
// own: its worker was woken for it, unless the worker waits in a task of
// the same kind, which only the clock or another thread ends.
bool ClockPump::AtRest() const
{
    const std::vector<ThreadMark> first = OtherThreads();
    if (!AllAsleep(first))
        return false;
    return OtherThreads() == first;
}

KernelTest::KernelTest(SchedulerMode mode, std::filesystem::path folder)
{
    MachineOptions options;
    options.scheduler = mode;
    options.watchdog = TestWatchdog;
    options.folder = std::move(folder);
    machine_ = std::make_unique<Machine>(options);
}

KernelTest::KernelTest(MachineOptions options)
{
    options.watchdog = TestWatchdog;
    machine_ = std::make_unique<Machine>(std::move(options));
}

KernelTest::~KernelTest() { EndMachine(); }

void KernelTest::ExpectPoolEmpty()
{
    machine_->scheduler().Drain();
    EXPECT_EQ(machine_->pool().DescribeOutstanding(), "") << "pool blocks left behind";
}

void KernelTest::EndMachine()
{
    if (!machine_)
        return;
    ExpectPoolEmpty();
    machine_.reset();
}

} // namespace kernel::testing
