#pragma once
// Runs a piece of work for each of count items on up to threads threads (this
// one among them), each taking the next item as it finishes one.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace langset {

template <class Each>
void ForEachOnThreads(std::size_t count, std::size_t threads, Each each) {
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) each(i);
    };
    const std::size_t workers = std::min(threads, count);
    std::vector<std::thread> pool;
    try {
        for (std::size_t i = 1; i < workers; ++i) pool.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had: those that started, and this one, do the rest.
    }
    work();
    for (std::thread& t : pool) t.join();
}

}  // namespace langset
