#include "commands/language.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <stdexcept>
#include <string>

#include "support/hex.h"

using langset::LanguageCommand;
using namespace langset::test;

TEST(LanguageCommand, CodeByteFollowsTheSelectedItem) {
    EXPECT_TRUE(SameBytes(LanguageCommand(0), Bytes("1F 1B 1F EE 11 12 13 55 0A")));
    EXPECT_TRUE(SameBytes(LanguageCommand(1), Bytes("1F 1B 1F EE 11 12 13 33 0A")));
    // No item selected, or anything but GB18030, means Big5.
    EXPECT_TRUE(SameBytes(LanguageCommand(-1), Bytes("1F 1B 1F EE 11 12 13 33 0A")));
    EXPECT_TRUE(SameBytes(LanguageCommand(7), Bytes("1F 1B 1F EE 11 12 13 33 0A")));
    EXPECT_EQ(LanguageCommand(0).size(), 9u);
}

namespace {

#ifdef _WIN32
// Windows' encoder, independent of the constants in the code.
std::string Encoded(const char* codePage, const std::string& utf8) {
    // Code page 936 for GB18030: these characters are the same two bytes in GBK
    // (and Wine has no 54936).
    const UINT cp = std::string(codePage) == "BIG5" ? 950 : 936;
    const int n = static_cast<int>(utf8.size());
    std::wstring wide(utf8.size(), L'\0');
    wide.resize(static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), n,
                                                                 wide.data(), n)));
    std::string out(utf8.size() * 2 + 4, '\0');
    const int got = ::WideCharToMultiByte(cp, 0, wide.data(), static_cast<int>(wide.size()), out.data(),
                                          static_cast<int>(out.size()), nullptr, nullptr);
    if (got <= 0) throw std::runtime_error("conversion failed");
    out.resize(static_cast<std::size_t>(got));
    return out;
}
#else
// glibc's encoder, independent of the constants in the code.
std::string Encoded(const char* codePage, const std::string& utf8) {
    iconv_t cd = iconv_open(codePage, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no converter");
    std::string in = utf8, out(utf8.size() * 2 + 4, '\0');
    char* ip = in.data();
    char* op = out.data();
    size_t il = in.size(), ol = out.size();
    const size_t rc = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) throw std::runtime_error("conversion failed");
    out.resize(out.size() - ol);
    return out;
}
#endif

}  // namespace

TEST(LanguageConfirmation, IsTheLanguagesOwnNameInItsCodePageThenAFeed) {
    EXPECT_TRUE(SameBytes(langset::LanguageConfirmation(0),
                          Bytes("1C 26 BC F2 CC E5 D6 D0 CE C4 20 47 42 31 38 30 33 30 0A 1B 64 03")));
    EXPECT_TRUE(SameBytes(langset::LanguageConfirmation(1), Bytes("1C 26 C1 63 C5 E9 A4 A4 A4 E5 20 42 69 67 35 0A 1B 64 03")));
    EXPECT_EQ(langset::LanguageConfirmation(0).substr(2, 16), Encoded("GB18030", "简体中文 GB18030"));
    EXPECT_EQ(langset::LanguageConfirmation(1).substr(2, 13), Encoded("BIG5", "繁體中文 Big5"));
}
