// Worker thread pool.

#include <gtest/gtest.h>

#include <SDL2/SDL_cpuinfo.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <new>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/i_system.h"
#include "core/i_threads.h"
#include "support/test_env.h"
#include "support/wait_for.h"

namespace {

// Names of this process's threads.
std::vector<std::string> ThreadNames()
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

int PoolThreadCount()
{
    const auto names = ThreadNames();
    return int(std::count_if(names.begin(), names.end(),
                             [](const std::string &n) { return n.rfind("KesThr", 0) == 0; }));
}

// The job under test: records every share and every unit it touches.
thread_job_t job;
std::mutex record_mutex;
std::vector<std::pair<unsigned, unsigned>> shares;  // first, count
std::vector<std::atomic<int>> touched(1000);
std::atomic<int> calls;

void RecordingJob(void)
{
    ++calls;
    unsigned first, count;
    I_TakeJobShare(&job, &first, &count);
    for (unsigned u = first; u < first + count; ++u)
    {
        ++touched[u];
    }
    std::lock_guard<std::mutex> lock(record_mutex);
    shares.emplace_back(first, count);
}

void ResetRecords(void)
{
    shares.clear();
    for (auto &t : touched)
    {
        t = 0;
    }
    calls = 0;
}

class ThreadsTest : public testing::Test
{
  protected:
    void StartPool(int threads)
    {
        cvar_worker_threads = threads;
        I_InitThreading();
    }
    void TearDown() override
    {
        I_ShutdownThreading();
        cvar_worker_threads = -1;
    }
};

// Runs a job and checks that every unit ran exactly once, in shares whose
// sizes (in unit order) are the expected ones.
void ExpectShares(unsigned units, const std::vector<unsigned> &expected)
{
    ResetRecords();
    I_RunJob(&job, units, RecordingJob);

    EXPECT_EQ(calls, int(expected.size()));
    for (unsigned u = 0; u < touched.size(); ++u)
    {
        ASSERT_EQ(touched[u], u < units ? 1 : 0) << "unit " << u;
    }
    std::sort(shares.begin(), shares.end());
    std::vector<unsigned> sizes;
    for (const auto &s : shares)
    {
        sizes.push_back(s.second);
    }
    EXPECT_EQ(sizes, expected);
}

TEST_F(ThreadsTest, JobSharesCoverEveryUnitOnce)
{
    StartPool(2);
    ASSERT_EQ(num_threads, 3u);

    const struct
    {
        unsigned units;
        std::vector<unsigned> sizes;
    } cases[] = {
        {10, {4, 3, 3}},
        {9, {3, 3, 3}},
        {2, {1, 1}},  // fewer units than participants
        {1, {1}},
        {1000, {334, 333, 333}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.units);
        ExpectShares(c.units, c.sizes);
    }
    // The pool is reused job after job.
    for (int i = 0; i < 50; ++i)
    {
        ExpectShares(10, {4, 3, 3});
    }
}

// A quit unwinding the main thread's share: the job leaves only once the
// pool's shares are done, as the frames it unwinds may free their buffers.
std::thread::id main_thread;
std::atomic<bool> main_threw;
std::atomic<int> pool_shares_done;

void UnwindingJob(void)
{
    unsigned first, count;
    I_TakeJobShare(&job, &first, &count);
    if (std::this_thread::get_id() == main_thread)
    {
        main_threw = true;
        throw quit_unwind_t{};
    }
    // The pool's shares go on after the main thread's ends, with work that
    // takes a while.
    while (!main_threw)
    {
        std::this_thread::yield();
    }
    for (int i = 0; i < 2000; ++i)
    {
        std::this_thread::yield();
    }
    ++pool_shares_done;
}

TEST_F(ThreadsTest, AQuitUnwindingTheMainThreadsShareWaitsForThePool)
{
    StartPool(2);
    main_thread = std::this_thread::get_id();
    for (int round = 0; round < 20; ++round)
    {
        main_threw = false;
        pool_shares_done = 0;
        bool unwound = false;
        try
        {
            I_RunJob(&job, 3, UnwindingJob);
        }
        catch (const quit_unwind_t &)
        {
            unwound = true;
        }
        EXPECT_TRUE(unwound);
        ASSERT_EQ(pool_shares_done, 2) << "round " << round;
    }
    // The pool takes the next job as ever.
    ExpectShares(10, {4, 3, 3});
}

// Memory that runs out in a pool thread's share is thrown on the main
// thread once the job is done, and the pool goes on.
void ShareOutOfMemoryOffTheMainThread(void)
{
    unsigned first, count;
    I_TakeJobShare(&job, &first, &count);
    if (std::this_thread::get_id() != main_thread)
    {
        throw std::bad_alloc();
    }
}

TEST_F(ThreadsTest, MemoryRunningOutInAPoolThreadIsThrownOnTheMainThread)
{
    StartPool(2);
    main_thread = std::this_thread::get_id();
    for (int round = 0; round < 5; ++round)
    {
        EXPECT_THROW(I_RunJob(&job, 3, ShareOutOfMemoryOffTheMainThread), std::bad_alloc) << "round " << round;
        ExpectShares(10, {4, 3, 3});
    }
}

// The system refuses pool threads from the n-th on: the pool goes on with
// those it had (none: jobs run on the main thread), told in one line.
int threads_allowed;
int RefuseBeyondAllowed(void)
{
    return threads_allowed-- > 0 ? 0 : EAGAIN;
}

TEST_F(ThreadsTest, PoolThreadsTheSystemRefusesLeaveASmallerPool)
{
    const struct
    {
        int allowed;
        std::vector<unsigned> shares;
        const char *told;
    } cases[] = {
        {2, {4, 3, 3}, "I_InitThreading: The system refused worker thread 3 of 3 (Resource temporarily unavailable)."},
        {0, {10}, "I_InitThreading: The system refused worker thread 1 of 3 (Resource temporarily unavailable)."},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.allowed);
        threads_allowed = c.allowed;
        i_thread_refusal = RefuseBeyondAllowed;
        testing::internal::CaptureStderr();
        StartPool(3);
        const std::string err = testing::internal::GetCapturedStderr();
        i_thread_refusal = nullptr;
        EXPECT_NE(err.find(c.told), std::string::npos) << err;
        EXPECT_EQ(worker_threads, c.allowed);
        EXPECT_EQ(num_threads, uint64_t(c.allowed) + 1);
        ExpectShares(10, c.shares);
        I_ShutdownThreading();
    }
}

TEST_F(ThreadsTest, JobOverNoUnitsReturnsAtOnce)
{
    for (int threads : {0, 2})
    {
        StartPool(threads);
        ResetRecords();
        I_RunJob(&job, 0, RecordingJob);
        EXPECT_EQ(calls, 0);
        I_ShutdownThreading();
    }
}

TEST_F(ThreadsTest, PoolThreadsAreNamedAndJoined)
{
    const auto before = ThreadNames();
    testing::internal::CaptureStdout();
    StartPool(3);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("I_InitThreading: Using 4 threads."), std::string::npos) << out;

    const auto names = ThreadNames();
    for (const char *name : {"KesThr1", "KesThr2", "KesThr3"})
    {
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
    }
    EXPECT_EQ(names.size(), before.size() + 3);

    // Shutting down an idle pool joins every thread without running the
    // job again.
    ExpectShares(10, {3, 3, 2, 2});
    const int ran = calls;
    I_ShutdownThreading();
    EXPECT_EQ(calls, ran);
    // A joined thread may stay listed by the kernel for a moment, nameless.
    std::vector<std::string> after;
    kvtest::WaitFor(
        kvtest::RunDeadline(), [&] {
            after = ThreadNames();
            return after == before;
        },
        5);
    EXPECT_EQ(after, before);
    EXPECT_EQ(num_threads, 1u);
    EXPECT_EQ(num_semaphores, 0);
    EXPECT_EQ(worker_mutex, nullptr);
}

TEST_F(ThreadsTest, NoThreadsWithZeroWorkers)
{
    const auto before = ThreadNames();
    testing::internal::CaptureStdout();
    StartPool(0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("I_InitThreading"), std::string::npos) << out;
    EXPECT_EQ(ThreadNames(), before);
    EXPECT_EQ(worker_threads, 0);
    EXPECT_EQ(num_threads, 1u);
    EXPECT_EQ(num_semaphores, 0);
    EXPECT_EQ(worker_mutex, nullptr);

    // Jobs still run, on the main thread alone.
    ExpectShares(10, {10});
}

TEST_F(ThreadsTest, AutomaticCountIsLogicalCoresMinusOne)
{
    StartPool(-1);
    const int expected = std::max(SDL_GetCPUCount() - 1, 0);
    EXPECT_EQ(worker_threads, expected);
    EXPECT_EQ(num_threads, uint64_t(expected) + 1);
    EXPECT_EQ(PoolThreadCount(), expected);
}

// At program exit the pool is joined before the later exit functions run.
void ReportPoolThreads(void)
{
    fprintf(stderr, "pool threads at exit: %d\n", PoolThreadCount());
}

TEST_F(ThreadsTest, PoolIsJoinedAtExit)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    for (int status : {0, 1})
    {
        EXPECT_EXIT(
            {
                StartPool(2);
                I_AtExitPrio(ReportPoolThreads, true, "ReportPoolThreads", 3);
                I_SafeExit(status);
            },
            testing::ExitedWithCode(status), "pool threads at exit: 0");
    }
}

} // namespace
