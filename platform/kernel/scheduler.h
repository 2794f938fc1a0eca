#pragma once

// Where the machine runs what the platform runs "later": work items,
// deferred procedure calls, deferred bus completions and the power manager's
// requests. In Worker mode each kind of task (its name: deferred calls, each
// work queue, bus completions) has a worker thread of its own that runs that
// kind in order as it comes, so that a work item that waits does not hold up
// the deferred calls it waits for, as on a machine with several processors;
// in Manual mode they wait until the test runs them, one by one or all, on
// the test's own thread, so that every interleaving a test needs can be
// played. Each task runs at its own interrupt level as the system process.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

namespace kernel {

enum class SchedulerMode { Worker, Manual };

class Scheduler {
public:
    explicit Scheduler(SchedulerMode mode);
    ~Scheduler();
    Scheduler(const Scheduler &) = delete;
    Scheduler &operator=(const Scheduler &) = delete;

    SchedulerMode Mode() const { return mode_; }
    // Worker to Manual keeps what waits; Manual to Worker hands it to the worker.
    void SetMode(SchedulerMode mode);

    // The name says what the task is, for tests that pick it out.
    void Post(std::string name, KIRQL irql, std::function<void()> task);

    // Manual mode. Each returns after the task (or tasks) ran.
    std::vector<std::string> PendingWork() const;
    bool RunNext();
    // Runs tasks, and the tasks they post, until none waits; their number.
    size_t RunAll();
    // Runs the first waiting task whose name contains the text.
    bool Run(const std::string &nameContains);

    // Returns when no task waits and none runs (either mode).
    void Drain();

private:
    struct Task {
        std::string name;
        KIRQL irql;
        std::function<void()> run;
    };

    void StartWorker(const std::string &lane);
    void WorkerLoop(std::string lane);
    // Takes the task out of the queue and runs it with the lock released,
    // counted as running so that Drain() waits for it.
    void RunTaken(std::unique_lock<std::mutex> &lock, std::deque<Task>::iterator it);
    static void Execute(Task &task);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Task> tasks_;
    SchedulerMode mode_;
    bool stopping_ = false;
    int running_ = 0;
    std::map<std::string, std::thread> workers_;
};

} // namespace kernel

#pragma GCC visibility pop
