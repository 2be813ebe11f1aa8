// The bounded work pool: every job's result comes back through its own
// future, a pool without workers runs jobs on the calling thread, and the
// inputs that jobs hold never exceed one per worker (plus the one being
// handed over).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "workpool.h"

namespace {

// Counts the job inputs alive at once, and the most ever seen.
struct LiveInputs {
    std::atomic<int> now{0};
    std::atomic<int> most{0};
};

struct Input {
    LiveInputs* live = nullptr;
    explicit Input(LiveInputs& l) : live(&l)
    {
        const int n = ++live->now;
        int seen = live->most.load();
        while (n > seen && !live->most.compare_exchange_weak(seen, n)) {
        }
    }
    Input(Input&& other) noexcept : live(other.live) { other.live = nullptr; }
    Input(const Input&) = delete;
    ~Input()
    {
        if (live)
            --live->now;
    }
};

}  // namespace

TEST(CommonWorkPool, EveryJobGivesItsOwnResultWhateverTheWorkerCount)
{
    for (unsigned workers : {0u, 1u, 2u, 7u}) {
        SCOPED_TRACE(workers);
        WorkPool pool;
        startWorkPool(pool, workers);
        EXPECT_EQ(workerCount(pool), workers <= 1 ? 0u : workers);
        std::vector<std::future<long>> results;
        for (long i = 0; i < 200; ++i)
            results.push_back(submitJob(pool, [i]() {
                long sum = 0;
                for (long k = 0; k <= i * 100; ++k)
                    sum += k;
                return sum;
            }));
        for (long i = 0; i < 200; ++i) {
            const long n = i * 100;
            EXPECT_EQ(results[size_t(i)].get(), n * (n + 1) / 2);
        }
    }
}

TEST(CommonWorkPool, WithoutWorkersJobsRunAtOnceOnTheCallingThread)
{
    WorkPool pool;
    startWorkPool(pool, 1);
    const std::thread::id caller = std::this_thread::get_id();
    std::future<std::thread::id> ran = submitJob(pool, []() { return std::this_thread::get_id(); });
    ASSERT_EQ(ran.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(ran.get(), caller);
}

TEST(CommonWorkPool, InputsHeldByJobsNeverExceedOnePerWorker)
{
    for (unsigned workers : {2u, 4u}) {
        SCOPED_TRACE(workers);
        LiveInputs live;
        {
            WorkPool pool;
            startWorkPool(pool, workers);
            std::vector<std::future<int>> results;
            for (int i = 0; i < 300; ++i) {
                Input input(live);
                results.push_back(submitJob(pool, [input = std::move(input), i]() {
                    std::this_thread::yield();
                    return i;
                }));
            }
            for (int i = 0; i < 300; ++i)
                EXPECT_EQ(results[size_t(i)].get(), i);
        }
        EXPECT_EQ(live.now.load(), 0);
        EXPECT_LE(live.most.load(), int(workers) + 1);
    }
}

TEST(CommonWorkPool, CoresAvailableAreAtLeastOne)
{
    EXPECT_GE(availableCores(), 1u);
}
