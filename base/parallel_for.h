#pragma once

// Work spread over the machine's threads.
//
// Worker threads start when a round first has tasks for them (a round of count tasks
// starts at most count - 1) and live until the program ends or the count is set anew.
// By default every hardware thread takes part; the entry point and tests may choose
// another count. Threads that cannot be started (a process limit, no memory for a stack)
// are done without, down to the calling thread alone: with one thread the same code
// runs, on the calling thread.

#include <functional>

namespace tavelo {

// How many threads parallelFor uses at most, the calling thread included (at least 1):
// the count asked for, or fewer once the system has refused to start a worker. Starts
// none.
int workerCount();

// How many threads a parallelFor called here would use: 1 inside a task of another, where
// it runs on the calling thread alone, else workerCount(). For sizing what each thread
// holds at once.
int threadsHere();

// Asks for `threads` threads from now on, the calling thread included; 0 (or less) asks
// for every hardware thread. At most 256 are used. Must not be called while a
// parallelFor runs.
void setWorkerCount(int threads);

// Calls body(i) once for every i in [0, count), on the calling thread and at most
// count - 1 workers (the others are not woken), and returns when every call has
// finished. Tasks are handed out in increasing order of i, so a task may wait for the end
// of an earlier one, never for a later one. Called from inside a task, or while another
// thread's parallelFor runs, the tasks run on the calling thread alone. `body` must not
// throw.
void parallelFor(int count, const std::function<void(int)>& body);

}  // namespace tavelo
