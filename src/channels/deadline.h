#pragma once
// Time limits of the channels' waits.
#include <chrono>

namespace langset {

using Clock = std::chrono::steady_clock;

// Whole milliseconds until deadline, rounded up so that a wait of that long
// reaches it; 0 once it has passed.
inline int MsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace langset
