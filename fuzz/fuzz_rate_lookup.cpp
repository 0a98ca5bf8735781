// The rate lookup: any text gives one of the sixteen rates, and letter case never matters.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "channels/comport.h"
#include "base/ascii_case.h"

using namespace langset;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::set<unsigned> rates{110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                          19200, 38400, 56000, 57600, 115200, 128000, 256000};
    const std::string text(reinterpret_cast<const char*>(data), size);
    const BaudRate rate = StrToBaudRate(text);
    if (!rates.count(BaudRateToInt(rate, 9600))) std::abort();
    if (StrToBaudRate(AsciiUpper(text)) != rate) std::abort();
    return 0;
}
