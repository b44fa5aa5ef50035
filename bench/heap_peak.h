#pragma once
// Peak heap of a benchmark run: the heap in use by malloc (mallinfo2 uordblks + hblkhd, so large
// mmapped blocks count too), polled every 2 ms on a second thread. Not the resident set size.

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace tavro::bench {

// Heap in use by malloc, including blocks it mapped on their own.
inline std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Highest heap in use while it lives, polled on its own thread.
class HeapPeak {
public:
    HeapPeak() : before_(heapInUse()), peak_(before_) {
        thread_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            while (!stop_) {
                note(heapInUse());
                wake_.wait_for(lock, std::chrono::milliseconds(2));
            }
        });
    }
    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;
    ~HeapPeak() { stop(); }

    // Stops polling and returns the growth of the peak over the heap in use at the start, in bytes.
    double stop() {
        if (thread_.joinable()) {
            {
                std::lock_guard lock(mutex_);
                stop_ = true;
            }
            wake_.notify_one();
            thread_.join();
            note(heapInUse());
        }
        return peak_.load() > before_ ? static_cast<double>(peak_.load() - before_) : 0.0;
    }

private:
    void note(std::size_t now) {
        std::size_t seen = peak_.load();
        while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
        }
    }

    std::size_t before_;
    std::atomic<std::size_t> peak_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace tavro::bench
