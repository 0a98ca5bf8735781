// GBK and Big5 text through iconv.
#include <iconv.h>

#include "decode/gbk_text.h"

namespace langset {

namespace {

// One converter to UTF-8 per code page and thread, opened once: a stream may hold many text runs.
class GbkDecoder {
public:
    explicit GbkDecoder(const char* from) : cd_(iconv_open("UTF-8", from)) {}
    ~GbkDecoder() {
        if (ok()) iconv_close(cd_);
    }
    GbkDecoder(const GbkDecoder&) = delete;
    GbkDecoder& operator=(const GbkDecoder&) = delete;

    // To UTF-8; false when the bytes are no valid text of the code page.
    bool Convert(std::string_view gbk, std::string& out) {
        if (!ok()) return false;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        std::string in(gbk);
        out.assign(in.size() * 3 + 4, '\0');
        char* ip = in.data();
        char* op = out.data();
        std::size_t il = in.size(), ol = out.size();
        const std::size_t rc = iconv(cd_, &ip, &il, &op, &ol);
        if (rc == static_cast<std::size_t>(-1) || il != 0) return false;
        out.resize(out.size() - ol);
        return true;
    }

private:
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }  // NOLINT(performance-no-int-to-ptr): iconv_open's failure value
    iconv_t cd_;
};

}  // namespace

bool GbkToUtf8(std::string_view gbk, std::string& out) {
    thread_local GbkDecoder decoder("GBK");
    return decoder.Convert(gbk, out);
}

bool Big5ToUtf8(std::string_view big5, std::string& out) {
    thread_local GbkDecoder decoder("CP950");
    return decoder.Convert(big5, out);
}

}  // namespace langset
