// Worker thread pool for fork-join jobs.
#pragma once

#include <cstdint>

struct SDL_semaphore;
struct SDL_mutex;
struct SDL_Thread;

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
void I_RunJob(thread_job_t *job, unsigned units, void (*func)(void));
// Takes the next share: *first and *count units.
void I_TakeJobShare(thread_job_t *job, unsigned *first, unsigned *count);
