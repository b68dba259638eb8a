/*
 * Spreads numbered work over threads and hands the results back in number order on the calling
 * thread. Workers take the next number under one mutex, run the work unlocked and record the
 * outcome in a ring of slots. The caller waits for each slot in turn, empties it and runs done.
 * One condition variable announces each change: a slot filled, an item finished, or the stop.
 */
#include "programs/qxlevel/ordered_work.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace qx {

unsigned availableProcessors() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return static_cast<unsigned>(count);
        }
    }
#endif
    // hardware_concurrency may give 0 when the number is unknown, hence the floor of 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

void runInOrder(size_t count, unsigned jobs, size_t ahead, const std::function<void(size_t)>& work,
                const std::function<void(size_t)>& done) {
    ahead = std::max<size_t>(ahead, 1);
    // No more than ahead items are open at once, so further threads would only wait. With jobs 8,
    // count 100 and ahead 4 this gives 4.
    const size_t threads = std::min<size_t>({jobs, count, ahead});
    if (threads <= 1) {
        for (size_t i = 0; i < count; ++i) {
            work(i);
            done(i);
        }
        return;
    }

    std::mutex mutex;
    std::condition_variable changed;
    size_t next = 0;      // the next item to start
    size_t finished = 0;  // items done on the calling thread
    bool stopping = false;
    // The ring of items started and not yet done: whether each is over, and its exception.
    std::vector<char> over(ahead, 0);
    std::vector<std::exception_ptr> failures(ahead);

    const auto worker = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            // With ahead 4 and finished 2, item 5 may start but item 6 must wait: it would use
            // slot 6 % 4 = 2, which still belongs to item 2.
            changed.wait(lock,
                         [&] { return stopping || next == count || next < finished + ahead; });
            if (stopping || next == count) {
                return;
            }
            const size_t item = next++;
            lock.unlock();
            std::exception_ptr failure;
            try {
                work(item);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            failures[item % ahead] = failure;
            over[item % ahead] = 1;
            changed.notify_all();
        }
    };

    std::vector<std::thread> pool;
    for (size_t i = 0; i < threads; ++i) {
        pool.emplace_back(worker);
    }
    std::exception_ptr failure;
    try {
        for (size_t item = 0; item < count; ++item) {
            std::exception_ptr thrown;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return over[item % ahead] != 0; });
                over[item % ahead] = 0;
                thrown = failures[item % ahead];
                failures[item % ahead] = nullptr;
            }
            if (thrown) {
                std::rethrow_exception(thrown);
            }
            done(item);
            std::lock_guard lock(mutex);
            ++finished;
            changed.notify_all();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    {
        // Reached after success and failure alike. The workers hold references to the locals
        // above, so they must be joined before the call ends; one in the middle of an item
        // completes it first.
        std::lock_guard lock(mutex);
        stopping = true;
        changed.notify_all();
    }
    for (std::thread& thread : pool) {
        thread.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace qx
