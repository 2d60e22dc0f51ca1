// Worker thread pool for fork-join jobs.
//
// The pool threads wait on the worker semaphore; each signal starts one
// run of WorkerFunction, and each finished run signals the main semaphore.
// The main thread takes part in every job as one of the participants, and
// when it is done with its part polls the main semaphore for a moment
// before sleeping on it: the workers are finishing their last shares, and
// waking a sleeping thread can cost tens of microseconds.
//
// A pool thread the system refuses leaves the pool smaller (none at all:
// every job runs on the main thread alone), told in one line.  An
// exception that leaves a pool thread's share (memory that ran out) would
// end the process from that thread: it is kept and thrown on the main
// thread once the job's shares are done, as its own share's would be.

#include "core/i_threads.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <mutex>

#include <SDL2/SDL_cpuinfo.h>
#include <SDL2/SDL_mutex.h>
#include <SDL2/SDL_thread.h>

#include "core/i_system.h"

int cvar_worker_threads = -1;
int worker_threads;
uint64_t num_threads = 1;

SDL_sem **semaphores;
int num_semaphores;
int max_semaphores;
int main_semaphore = -1;
int worker_semaphore = -1;
SDL_mutex *worker_mutex;

void (*WorkerFunction)(void);
int destroy_threads;
int (*i_thread_refusal)(void);

namespace {

// Thread handles; entry 0 stands for the main thread and holds nothing.
SDL_Thread **threads;
size_t max_threads;

// The first exception that left a pool thread's share of the running job,
// for the main thread to throw on.
std::mutex fault_lock;
std::exception_ptr worker_fault;

// How long the main thread polls for the end of a job before sleeping.
constexpr std::chrono::microseconds JOB_END_POLL{200};

// A pause in a polling loop, easing the core for its sibling.
inline void CpuRelax(void)
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Waits on a semaphore, polling it for up to `poll` first.
void SemWaitPolling(SDL_sem *sem, std::chrono::microseconds poll)
{
    const auto until = std::chrono::steady_clock::now() + poll;
    do
    {
        for (int i = 0; i < 16; i++)
        {
            if (SDL_SemTryWait(sem) == 0)
            {
                return;
            }
            CpuRelax();
        }
    } while (std::chrono::steady_clock::now() < until);
    SDL_SemWait(sem);
}

} // namespace

int I_SemaphoreCreate(void)
{
    SDL_sem *sem = SDL_CreateSemaphore(0);
    if (sem == nullptr)
    {
        return -1;
    }
    if (num_semaphores == max_semaphores)
    {
        max_semaphores = max_semaphores ? max_semaphores * 2 : 2;
        semaphores = static_cast<SDL_sem **>(I_Realloc(semaphores, size_t(max_semaphores) * sizeof(*semaphores)));
    }
    semaphores[num_semaphores] = sem;
    return num_semaphores++;
}

int FunctionWrapper(void *start)
{
    // Copy the record before releasing the main thread, which reuses it for
    // the next thread.
    const thread_start_t record = *static_cast<thread_start_t *>(start);
    int number = record.number;
    SDL_SemPost(semaphores[main_semaphore]);
    record.func(&number);
    return 0;
}

int WorkerFunctionWrapper(void *)
{
    for (;;)
    {
        SDL_SemWait(semaphores[worker_semaphore]);
        if (destroy_threads)
        {
            return 0;
        }
        try
        {
            WorkerFunction();
        }
        catch (...)
        {
            std::lock_guard<std::mutex> hold(fault_lock);
            if (!worker_fault)
            {
                worker_fault = std::current_exception();
            }
        }
        SDL_SemPost(semaphores[main_semaphore]);
    }
}

void I_InitThreading(void)
{
    worker_threads = cvar_worker_threads;
    if (worker_threads == -1)
    {
        worker_threads = SDL_GetCPUCount() - 1;
    }
    if (worker_threads <= 0)
    {
        worker_threads = 0;
        return;
    }

    destroy_threads = 0;
    I_AtExitPrio(I_ShutdownThreading, true, "I_ShutdownThreading", 1);

    main_semaphore = I_SemaphoreCreate();
    worker_semaphore = I_SemaphoreCreate();
    worker_mutex = SDL_CreateMutex();
    if (main_semaphore < 0 || worker_semaphore < 0 || worker_mutex == nullptr)
    {
        I_Printf(PRINT_WARNING, "I_InitThreading: No worker threads: %s", SDL_GetError());
        I_ShutdownThreading();
        worker_threads = 0;
        return;
    }

    max_threads = 2;
    threads = static_cast<SDL_Thread **>(I_Realloc(threads, max_threads * sizeof(*threads)));
    threads[0] = nullptr;

    const int wanted = worker_threads;
    for (int i = 1; i <= wanted; ++i)
    {
        char name[24];
        SDL_snprintf(name, sizeof(name), "KesThr%i", i);

        thread_start_t start = {WorkerFunctionWrapper, i};
        const int refused = i_thread_refusal ? i_thread_refusal() : 0;
        SDL_Thread *thread = refused != 0 ? nullptr : SDL_CreateThread(FunctionWrapper, name, &start);
        if (thread == nullptr)
        {
            // The pool goes on with the threads it has.
            worker_threads = i - 1;
            I_Printf(PRINT_WARNING, "I_InitThreading: The system refused worker thread %d of %d (%s).", i, wanted,
                     refused != 0 ? strerror(refused) : SDL_GetError());
            break;
        }

        if (num_threads == max_threads)
        {
            max_threads *= 2;
            threads = static_cast<SDL_Thread **>(I_Realloc(threads, max_threads * sizeof(*threads)));
        }
        threads[num_threads++] = thread;

        // The new thread has copied its start record once it signals.
        SDL_SemWait(semaphores[main_semaphore]);
    }

    if (worker_threads == 0)
    {
        I_ShutdownThreading();
        return;
    }
    I_Printf(PRINT_INFO, "%s: Using %i thread%s.", "I_InitThreading", worker_threads + 1, "s");
}

void I_ShutdownThreading(void)
{
    destroy_threads = 1;

    for (uint64_t i = 1; i < num_threads; ++i)
    {
        SDL_SemPost(semaphores[worker_semaphore]);
    }
    while (num_threads > 1)
    {
        --num_threads;
        SDL_WaitThread(threads[num_threads], nullptr);
        threads[num_threads] = nullptr;
    }

    if (worker_mutex)
    {
        SDL_DestroyMutex(worker_mutex);
        worker_mutex = nullptr;
    }
    while (num_semaphores > 0)
    {
        --num_semaphores;
        SDL_DestroySemaphore(semaphores[num_semaphores]);
        semaphores[num_semaphores] = nullptr;
    }
    main_semaphore = -1;
    worker_semaphore = -1;
}

void I_RunJob(thread_job_t *job, unsigned units, void (*func)(void))
{
    if (units == 0)
    {
        return;
    }

    const unsigned participants = num_threads < units ? unsigned(num_threads) : units;
    job->units = units;
    job->participants = participants;
    job->quotient = units / participants;
    job->remainder = units % participants;
    job->iteration = 0;
    job->next_unit = 0;

    WorkerFunction = func;

    if (participants >= 2)
    {
        for (unsigned i = 1; i < participants; ++i)
        {
            SDL_SemPost(semaphores[worker_semaphore]);
        }
        // A quit unwinding the main thread's share (a step of it) leaves
        // only once the other participants are done: they work on buffers
        // the frames it unwinds may free.
        std::exception_ptr unwinding;
        try
        {
            func();
        }
        catch (...)
        {
            unwinding = std::current_exception();
        }
        for (unsigned i = 1; i < participants; ++i)
        {
            SemWaitPolling(semaphores[main_semaphore], JOB_END_POLL);
        }
        std::exception_ptr pool_fault;
        {
            std::lock_guard<std::mutex> hold(fault_lock);
            pool_fault.swap(worker_fault);
        }
        if (unwinding)
        {
            std::rethrow_exception(unwinding);
        }
        if (pool_fault)
        {
            std::rethrow_exception(pool_fault);
        }
    }
    else
    {
        func();
    }
}

void I_TakeJobShare(thread_job_t *job, unsigned *first, unsigned *count)
{
    if (worker_mutex)
    {
        SDL_LockMutex(worker_mutex);
    }
    const unsigned k = job->iteration++;
    unsigned n = job->quotient + (k < job->remainder ? 1 : 0);
    if (n > job->units - job->next_unit)
    {
        n = job->units - job->next_unit;  // no share beyond the last unit
    }
    *first = job->next_unit;
    *count = n;
    job->next_unit += n;
    if (worker_mutex)
    {
        SDL_UnlockMutex(worker_mutex);
    }
}
