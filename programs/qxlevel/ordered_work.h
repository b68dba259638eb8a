#pragma once

#include <cstddef>
#include <functional>

namespace qx {

// The processors this process may run on (its affinity mask where the system has one).
unsigned availableProcessors();

// Runs work(i) for every i from 0 to count - 1 on up to `jobs` threads, and then done(i) on
// the calling thread in the order of i, each as soon as work(i) and every done before it
// are over. At most `ahead` items (at least one) are started past the last one done, so
// that what the work leaves for done stays bounded however many items there are. work
// runs concurrently with other work and with done, and must keep to its item's own state.
// An exception from work is thrown again from the call, in its item's place.
void runInOrder(size_t count, unsigned jobs, size_t ahead, const std::function<void(size_t)>& work,
                const std::function<void(size_t)>& done);

}  // namespace qx
