// Worker thread pool for fork-join jobs, and the making of every other
// thread of the program's own (the save writer's, the music's, a sound
// font's loader): a thread the system refuses (the thread count or the
// address space at its limit) is told to the caller, which goes on without
// it, and never thrown.
#pragma once

#include <cerrno>
#include <cstdint>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

struct SDL_semaphore;
struct SDL_mutex;
struct SDL_Thread;

// Asked before the program makes a thread: 0 lets it be made, an errno
// refuses it as the system would (EAGAIN).  None by default; tests point it
// at one that refuses, and put it back.
extern int (*i_thread_refusal)(void);

// Starts run on a new thread held in *thread (not holding one): 0, or the
// errno of the refusal (EAGAIN, or ENOMEM for the thread's own memory).
template <typename Run>
int I_StartThread(std::thread *thread, Run &&run)
{
    if (i_thread_refusal)
    {
        const int refused = i_thread_refusal();
        if (refused != 0)
        {
            return refused;
        }
    }
    try
    {
        *thread = std::thread(std::forward<Run>(run));
        return 0;
    }
    catch (const std::system_error &e)
    {
        return e.code().value() != 0 ? e.code().value() : EAGAIN;
    }
    catch (const std::bad_alloc &)
    {
        return ENOMEM;
    }
}

// Configuration value "worker_threads": -1 = logical cores minus one.
extern int cvar_worker_threads;
// Pool threads actually used.
extern int worker_threads;
// Participants of a job: the pool threads plus the main thread.
extern uint64_t num_threads;

extern struct SDL_semaphore **semaphores;
extern int num_semaphores;
extern int max_semaphores;
extern int main_semaphore;    // index into semaphores, -1 = none
extern int worker_semaphore;  // index into semaphores, -1 = none
// Guards the share counters of the running job; null without a pool.
extern struct SDL_mutex *worker_mutex;

// The job every pool thread runs when the worker semaphore is signalled.
extern void (*WorkerFunction)(void);
extern int destroy_threads;

typedef struct
{
    int (*func)(void *number);
    int number;
} thread_start_t;

// Starts the pool: cvar_worker_threads threads (-1: one fewer than the
// logical cores).  Threads the system refuses are told once and gone
// without: the pool has fewer, or none, and every job runs on the threads
// it has, the calling one among them.
void I_InitThreading(void);
void I_ShutdownThreading(void);
// Creates a semaphore with count 0; returns its index or -1.
int I_SemaphoreCreate(void);

int FunctionWrapper(void *start);
int WorkerFunctionWrapper(void *number);

// One fork-join job over a number of work units.  Its function takes its
// share with I_TakeJobShare and processes those units.
typedef struct
{
    unsigned units;
    unsigned participants;
    unsigned quotient;
    unsigned remainder;
    unsigned iteration;  // next share
    unsigned next_unit;  // first unit of the next share
} thread_job_t;

// Runs func on min(num_threads, units) participants, the main thread among
// them, and returns when every share is done.  Returns at once for 0 units.
// An exception that leaves a share (the main thread's, or a pool thread's,
// which it is handed from: memory that ran out) is thrown on from here once
// every share is done; the main thread's first.
void I_RunJob(thread_job_t *job, unsigned units, void (*func)(void));
// Takes the next share: *first and *count units.
void I_TakeJobShare(thread_job_t *job, unsigned *first, unsigned *count);
