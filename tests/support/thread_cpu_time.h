#pragma once

#include <time.h>

namespace lumacrest::test {

// The CPU time the calling thread has used, in seconds. Benchmarks whose fake service runs in the
// same process count a client's own work with it, since process time would include the service.
inline double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace lumacrest::test
