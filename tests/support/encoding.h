#pragma once
// The system's own encoders, independent of the byte constants in the code:
// glibc's iconv here, Windows' code pages there.
#include <stdexcept>
#include <string>
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace langset::test {

enum class Charset { Gbk, Gb18030, Big5 };

inline std::string Encoded(Charset charset, const std::string& utf8) {
#ifdef _WIN32
    // Code page 936 serves GB18030 too: the characters tested are the same two
    // bytes in GBK (and Wine has no 54936).
    const UINT cp = charset == Charset::Big5 ? 950 : 936;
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
#else
    const char* name = charset == Charset::Big5 ? "BIG5" : charset == Charset::Gb18030 ? "GB18030" : "GBK";
    iconv_t cd = iconv_open(name, "UTF-8");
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
#endif
}

}  // namespace langset::test
