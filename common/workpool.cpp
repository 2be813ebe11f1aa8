#include "workpool.h"

#include <csignal>
#include <pthread.h>
#include <sched.h>
#include <system_error>

namespace {

void workLoop(WorkPool& pool)
{
    std::unique_lock<std::mutex> lock(pool.mutex);
    for (;;) {
        pool.jobQueued.wait(lock, [&pool] { return pool.stopping || !pool.queue.empty(); });
        if (pool.queue.empty())
            return;  // stopping, and every job handed over is done
        std::function<void()> job = std::move(pool.queue.front());
        pool.queue.pop_front();
        lock.unlock();
        job();
        job = nullptr;  // the job's captured input is released before room is announced
        lock.lock();
        --pool.inFlight;
        pool.jobDone.notify_all();
    }
}

}  // namespace

WorkPool::~WorkPool()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    jobQueued.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

unsigned availableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<unsigned>(count) : 1;
}

namespace {

bool jobsFromOption(const CommandLine& line, unsigned& jobs)
{
    return numberOption(line, kJobsOption.name, 1, 1024, availableCores(), jobs);
}

}  // namespace

bool checkJobsOption(const CommandLine& line)
{
    unsigned jobs = 1;
    return jobsFromOption(line, jobs);
}

unsigned jobsOption(const CommandLine& line)
{
    unsigned jobs = 1;
    jobsFromOption(line, jobs);
    return jobs;
}

void startWorkPool(WorkPool& pool, unsigned workerCount)
{
    if (workerCount <= 1)
        return;
    // Workers start with every signal blocked (a new thread takes its
    // creator's mask), so SIGINT, SIGTERM and SIGHUP always reach the main
    // thread, which blocks them while it creates or renames an output.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    try {
        pool.workers.reserve(workerCount);
        for (unsigned i = 0; i < workerCount; ++i)
            pool.workers.emplace_back(workLoop, std::ref(pool));
    } catch (const std::system_error&) {
        // Fewer threads than asked for: the pool works with those it has.
    } catch (const std::bad_alloc&) {
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

size_t workerCount(const WorkPool& pool)
{
    return pool.workers.size();
}

void runJob(WorkPool& pool, std::function<void()> job)
{
    if (pool.workers.empty()) {
        job();
        return;
    }
    {
        std::unique_lock<std::mutex> lock(pool.mutex);
        pool.jobDone.wait(lock, [&pool] { return pool.inFlight < pool.workers.size(); });
        try {
            pool.queue.push_back(std::move(job));
        } catch (const std::bad_alloc&) {
            // No room in the queue: the job runs here instead.
            lock.unlock();
            job();
            return;
        }
        ++pool.inFlight;
    }
    pool.jobQueued.notify_one();
}
