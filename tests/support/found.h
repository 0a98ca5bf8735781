#pragma once
// A found device with just a path and a kind, as the window's tests need.
#include <string>

#include "discovery/found_port.h"

namespace langset::test {

inline FoundPort Found(std::string path, std::string kind) {
    FoundPort p;
    p.path = std::move(path);
    p.kind = std::move(kind);
    return p;
}

}  // namespace langset::test
