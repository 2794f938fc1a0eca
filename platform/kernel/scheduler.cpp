/*
 * Keeps one queue of named tasks under a single mutex and runs them either on one thread per name
 * or on the caller's thread. Both ways go through the same step that removes a task, counts it as
 * running and releases the lock, so a task may post further work. Each change to the queue, mode
 * or running count wakes the waiting threads, which then look again.
 */
#include "platform/kernel/scheduler.h"

#include "platform/kernel/machine.h"

#include <algorithm>

namespace kernel {

Scheduler::Scheduler(SchedulerMode mode) : mode_(mode) {}

Scheduler::~Scheduler()
{
    // Waiting work is finished before the stop flag is raised. The flag is set under the lock so
    // that a worker about to wait cannot miss it.
    Drain();
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (auto &[lane, worker] : workers_)
        worker.join();
}

void Scheduler::SetMode(SchedulerMode mode)
{
    {
        const std::lock_guard lock(mutex_);
        mode_ = mode;
        // Tasks posted in Manual mode started no thread, so their lanes get one now.
        if (mode == SchedulerMode::Worker) {
            for (const Task &t : tasks_)
                StartWorker(t.name);
        }
    }
    changed_.notify_all();
}

void Scheduler::Post(std::string name, KIRQL irql, std::function<void()> task)
{
    {
        const std::lock_guard lock(mutex_);
        if (mode_ == SchedulerMode::Worker)
            StartWorker(name);
        tasks_.push_back({std::move(name), irql, std::move(task)});
    }
    changed_.notify_all();
}

// Started at a lane's first task, so that a machine that never defers work
// has no thread of its own.
void Scheduler::StartWorker(const std::string &lane)
{
    if (workers_.count(lane) == 0)
        workers_.emplace(lane, std::thread([this, lane] { WorkerLoop(lane); }));
}

void Scheduler::WorkerLoop(std::string lane)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        auto mine = tasks_.end();
        changed_.wait(lock, [&] {
            // Searched afresh at every wake, because pushes and erases by other threads invalidate
            // deque iterators. Taking the first match keeps a lane in posting order.
            mine = tasks_.end();
            if (mode_ == SchedulerMode::Worker) {
                mine = std::find_if(tasks_.begin(), tasks_.end(), [&](const Task &t) { return t.name == lane; });
            }
            return stopping_ || mine != tasks_.end();
        });
        if (mine == tasks_.end()) {
            if (stopping_)
                return;
            continue;
        }
        RunTaken(lock, mine);
    }
}

void Scheduler::RunTaken(std::unique_lock<std::mutex> &lock, std::deque<Task>::iterator it)
{
    // The task is moved out and counted before the lock goes: the iterator is worthless
    // afterwards, and Drain() must not see an empty queue while this task is still running.
    Task task = std::move(*it);
    tasks_.erase(it);
    ++running_;
    lock.unlock();
    Execute(task);
    lock.lock();
    --running_;
    changed_.notify_all();
}

void Scheduler::Execute(Task &task)
{
    Machine *machine = Machine::CurrentOrNone();
    const ProcessScope process(machine != nullptr ? machine->SystemProcess() : nullptr);
    const IrqlScope irql(task.irql);
    task.run();
}

std::vector<std::string> Scheduler::PendingWork() const
{
    const std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto &t : tasks_)
        names.push_back(t.name);
    return names;
}

bool Scheduler::RunNext()
{
    std::unique_lock lock(mutex_);
    if (tasks_.empty())
        return false;
    RunTaken(lock, tasks_.begin());
    return true;
}

bool Scheduler::Run(const std::string &nameContains)
{
    std::unique_lock lock(mutex_);
    for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
        if (it->name.find(nameContains) == std::string::npos)
            continue;
        RunTaken(lock, it);
        return true;
    }
    return false;
}

size_t Scheduler::RunAll()
{
    size_t ran = 0;
    while (RunNext())
        ++ran;
    return ran;
}

void Scheduler::Drain()
{
    std::unique_lock lock(mutex_);
    if (mode_ == SchedulerMode::Manual) {
        // RunNext() takes this mutex itself, so it must be free first.
        lock.unlock();
        RunAll();
        return;
    }
    // A task must not call this in Worker mode: it counts itself in running_ and would wait for
    // its own end.
    changed_.wait(lock, [this] { return tasks_.empty() && running_ == 0; });
}

} // namespace kernel
