#pragma once
// The one command buffer: raw printer bytes with an explicit length.
// 00 bytes and bytes 80..FF pass unchanged.
#include <string>

namespace langset {

using CommandText = std::string;

}  // namespace langset
