// What the core does differently on Windows: port names, error codes, GBK text.
#include <gtest/gtest.h>

#include "channels/device_kind.h"
#include "channels/errors.h"
#include "channels/port_names.h"
#include "decode/decoder.h"
#include "decode/gbk_text.h"

using namespace langset;

// An accepted name comes back in upper case and a refused one as an empty string. The rows sit on
// the range edges: com256 resolves while COM257 and COM0 do not, and COM01 fails for its leading
// zero.
TEST(WindowsPortNames, EveryPortNameStandsForItself) {
    const PortNames names = PortNames::Default();
    const struct {
        const char* typed;
        const char* resolved;
    } cases[] = {
        {"LPT1", "LPT1"}, {"lpt3", "LPT3"}, {"COM1", "COM1"}, {"com256", "COM256"},
        {"COM257", ""},   {"LPT4", ""},     {"COM0", ""},     {"COM01", ""},
        {"\\\\.\\COM10", "\\\\.\\COM10"},   {"/dev/ttyS0", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(names.Resolve(c.typed), c.resolved) << c.typed;
    EXPECT_TRUE(IsSerialPortName("com42"));
    EXPECT_FALSE(IsSerialPortName("COM"));
    EXPECT_TRUE(IsParallelPortName("LPT2"));
    EXPECT_FALSE(IsParallelPortName("LPT1:"));
}

TEST(WindowsPortNames, SerialPortsAreTerminalsEverythingElseAPrinterDevice) {
    EXPECT_EQ(KindOfDevice("COM3"), DeviceKind::Terminal);
    EXPECT_EQ(KindOfDevice("\\\\.\\COM12"), DeviceKind::Terminal);
    EXPECT_EQ(KindOfDevice("LPT1"), DeviceKind::Printer);
    EXPECT_EQ(KindOfDevice("\\\\.\\USB001"), DeviceKind::Printer);
}

TEST(WindowsErrors, SystemCodesMapThroughThePrinterDeviceTable) {
    const struct {
        int code;
        const char* message;
    } cases[] = {
        {2, "File not found"}, {3, "Invalid filename"}, {4, "Too many open files"},
        {5, "File access denied"}, {32, "I/O error 32"}, {105, "I/O error 105"},
    };
    // Codes 2 to 5 have their own wording, while 32 and 105 fall back to "I/O error" plus the
    // number.
    for (const auto& c : cases) {
        const EInOutError e = EInOutError::FromWinError(c.code, "LPT1");
        EXPECT_STREQ(e.what(), c.message);
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.osError(), c.code);
        EXPECT_EQ(e.path(), "LPT1");
    }
    EXPECT_STREQ(EComPort(CE_OpenFailed, 2, "COM9").what(), "Unable to open com port (win error code: 2)");
}

TEST(WindowsGbk, CodePage936DecodesThePrintersTexts) {
    std::string utf8;
    // Two GBK bytes per character become three in UTF-8, so D6 D0 turns into E4 B8 AD.
    ASSERT_TRUE(GbkToUtf8("\xD6\xD0\xCE\xC4", utf8));  // 中文
    EXPECT_EQ(utf8, "\xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_FALSE(GbkToUtf8("\xD6", utf8));  // cut short
    // Empty input counts as success, and must replace whatever the earlier calls left in the
    // reused string.
    ASSERT_TRUE(GbkToUtf8("", utf8));
    EXPECT_EQ(utf8, "");
}
