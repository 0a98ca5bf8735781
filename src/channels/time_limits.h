#pragma once
// Every time limit of the channels, with its default, in one place. They are
// data so that tests can make them short.

namespace langset {

// The serial component's write limit: constant + multiplier x bytes, in milliseconds.
struct Timeouts {
    int writeTotalMultiplier = 100;
    int writeTotalConstant = 1000;
};

// The network library's limits.
struct NetworkLimits {
    int connectSeconds = 5;  // name lookup and connection together
    int sendSeconds = 7;     // each send
    int closeWaitMs = 500;   // how long the printer may take to close its side
};

}  // namespace langset
