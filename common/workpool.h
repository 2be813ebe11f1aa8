// A bounded pool of worker threads for jobs that are independent of one
// another, such as compressing the blocks of one output file: each block is
// its own zlib stream, so the blocks can be made at once and still give the
// bytes that one thread gives.
//
// At most as many jobs as there are workers are in flight (queued or
// running) at a time; handing over one more waits until one is done, so the
// inputs held by jobs never exceed one per worker. A pool without workers
// runs every job at once on the thread that hands it over, which is the
// plain single-threaded run.
#pragma once

#include "cmdline.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <vector>

struct WorkPool {
    std::mutex mutex;
    std::condition_variable jobQueued;  // wakes a worker: a job or the end
    std::condition_variable jobDone;    // wakes a thread waiting for room
    std::deque<std::function<void()>> queue;
    std::vector<std::thread> workers;
    size_t inFlight = 0;  // queued or running
    bool stopping = false;

    WorkPool() = default;
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;
    // Finishes the jobs handed over and joins the workers.
    ~WorkPool();
};

// The number of cores this process may run on (its affinity mask), at least 1.
unsigned availableCores();

// The --jobs option of the programs that compress on several threads, as a
// row of their option table.
inline constexpr CommandOption kJobsOption = {
    "--jobs", "N", "compress on N threads (default: one per core; 1: a single thread)"};

// --jobs takes a whole number from 1 to 1024 (more threads than blocks gain
// nothing, and the bound keeps a typo from asking for millions); without it
// a run takes the cores this process may run on.

// For a CommandSpec's checkOptions: false after the option's one-line
// refusal when its value is no such number.
bool checkJobsOption(const CommandLine& line);
// The worker count of a --jobs option that checkJobsOption has passed.
unsigned jobsOption(const CommandLine& line);

// Starts workerCount workers; a count of 1 or less starts none, so every job
// runs on the caller's thread. Where the system gives fewer threads than
// asked for, the pool runs with those it got (none at worst).
void startWorkPool(WorkPool& pool, unsigned workerCount);

// The workers running; 0 for a pool that runs its jobs on the caller's thread.
size_t workerCount(const WorkPool& pool);

// Hands job to the pool, waiting while every worker has a job in flight. The
// job must not throw. Without workers it runs before this returns.
void runJob(WorkPool& pool, std::function<void()> job);

// Hands job to the pool and returns the future of its result; an invalid
// future (valid() false) when there is no memory even for that. Jobs report
// their faults in their results and must not throw.
template <class Job> std::future<std::invoke_result_t<Job&>> submitJob(WorkPool& pool, Job job)
{
    using Result = std::invoke_result_t<Job&>;
    try {
        // The job (with the input it captured) is released as soon as it has
        // run, not when its result is taken, so a finished job holds only
        // its result.
        auto promise = std::make_shared<std::promise<Result>>();
        auto held = std::make_shared<Job>(std::move(job));
        std::future<Result> result = promise->get_future();
        runJob(pool, [promise, held]() mutable {
            Result value = (*held)();
            held.reset();
            promise->set_value(std::move(value));
        });
        return result;
    } catch (const std::bad_alloc&) {
        return std::future<Result>();
    }
}
