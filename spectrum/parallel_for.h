#pragma once

// Work spread over the machine's threads.
//
// A fixed set of worker threads starts on first use and lives until the program ends.
// The number of threads taking part is TAVELO_THREADS when that holds a number from 1 up,
// else every hardware thread. With one thread the same code runs, on the calling thread.

#include <functional>

namespace tavelo {

// How many threads parallelFor uses, the calling thread included (at least 1).
int workerCount();

// Calls body(i) once for every i in [0, count), on the workers and the calling thread,
// and returns when every call has finished. Tasks are handed out in increasing order of
// i, so a task may wait for the end of an earlier one, never for a later one. Called from
// inside a task, or while another thread's parallelFor runs, the tasks run on the calling
// thread alone. `body` must not throw.
void parallelFor(int count, const std::function<void(int)>& body);

}  // namespace tavelo
