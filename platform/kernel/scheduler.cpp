#include "kernel/scheduler.h"

#include "kernel/machine.h"

namespace kernel {

Scheduler::Scheduler(SchedulerMode mode) : mode_(mode) {}

Scheduler::~Scheduler()
{
    drain();
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void Scheduler::setMode(SchedulerMode mode)
{
    {
        const std::lock_guard lock(mutex_);
        mode_ = mode;
        if (mode == SchedulerMode::Worker && !tasks_.empty())
            startWorker();
    }
    changed_.notify_all();
}

void Scheduler::post(std::string name, KIRQL irql, std::function<void()> task)
{
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back({std::move(name), irql, std::move(task)});
        if (mode_ == SchedulerMode::Worker)
            startWorker();
    }
    changed_.notify_all();
}

// Started at the first task, so that a machine that never defers work has
// no thread of its own.
void Scheduler::startWorker()
{
    if (!worker_.joinable())
        worker_ = std::thread([this] { workerLoop(); });
}

void Scheduler::workerLoop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || (mode_ == SchedulerMode::Worker && !tasks_.empty()); });
        if (mode_ != SchedulerMode::Worker || tasks_.empty()) {
            if (stopping_)
                return;
            continue;
        }
        Task task = std::move(tasks_.front());
        tasks_.pop_front();
        ++running_;
        lock.unlock();
        execute(task);
        lock.lock();
        --running_;
        changed_.notify_all();
    }
}

void Scheduler::execute(Task &task)
{
    Machine *machine = Machine::currentOrNone();
    const ProcessScope process(machine != nullptr ? machine->systemProcess() : nullptr);
    const IrqlScope irql(task.irql);
    task.run();
}

std::vector<std::string> Scheduler::pending() const
{
    const std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto &t : tasks_)
        names.push_back(t.name);
    return names;
}

bool Scheduler::runNext()
{
    std::unique_lock lock(mutex_);
    if (tasks_.empty())
        return false;
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    ++running_;
    lock.unlock();
    execute(task);
    lock.lock();
    --running_;
    changed_.notify_all();
    return true;
}

bool Scheduler::run(const std::string &nameContains)
{
    std::unique_lock lock(mutex_);
    for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
        if (it->name.find(nameContains) == std::string::npos)
            continue;
        Task task = std::move(*it);
        tasks_.erase(it);
        ++running_;
        lock.unlock();
        execute(task);
        lock.lock();
        --running_;
        changed_.notify_all();
        return true;
    }
    return false;
}

size_t Scheduler::runAll()
{
    size_t ran = 0;
    while (runNext())
        ++ran;
    return ran;
}

void Scheduler::drain()
{
    std::unique_lock lock(mutex_);
    if (mode_ == SchedulerMode::Manual) {
        lock.unlock();
        runAll();
        return;
    }
    changed_.wait(lock, [this] { return tasks_.empty() && running_ == 0; });
}

} // namespace kernel
