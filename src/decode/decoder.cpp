/*
 * Translates a stream of printer bytes into a list of commands, each with its bytes, a description
 * and a code page. A Reader walks the stream once: Step looks at the next byte and passes control
 * to the handler of its command family, which checks the length, describes the command and moves
 * on through Emit. Printable bytes gather in a buffer that becomes one text entry as soon as
 * something else follows. The language command changes the code page for the text after it, and
 * the closing code page goes back to the caller so that a later stream can continue with it.
 */
#include "decode/decoder.h"

#include <cstdint>
#include <cstdio>

#include "base/exception.h"
#include "decode/gbk_text.h"

namespace langset {

namespace {

using namespace std::string_view_literals;

constexpr const char* kUnknown = "unknown bytes";

unsigned Byte(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// The low byte comes first: 90 01 is 0x0190, 400 dots, and at 8 dots per mm 50 mm.
std::string Mm(unsigned low, unsigned high) {
    const unsigned dots = low | (high << 8);
    return Format("%u dots (%g mm)", dots, dots / 8.0);
}

// Gives null outside 11 to 16; the caller has to test for it before formatting.
const char* TearInterval(unsigned p) {
    static const char* const names[] = {"0.5s", "1s", "1.5s", "2s", "2.5s", "3s"};
    return p >= 0x11 && p <= 0x16 ? names[p - 0x11] : nullptr;
}

// Holds the position, the pending text and the code page for one pass. Each byte ends up in
// exactly one entry, in stream order, so the entries' bytes put together give the stream again. A
// new handler keeps this by taking its bytes through Emit with a count that Has has confirmed.
class Reader {
public:
    // Only the view is kept, so the bytes must outlive the Reader.
    Reader(std::string_view s, CodePage codePage) : s_(s), big5_(codePage == CodePage::Big5) {}
    CodePage codePage() const { return big5_ ? CodePage::Big5 : CodePage::Gbk; }

    std::vector<DecodedCommand> Run() {
        while (at_ < s_.size()) Step();
        // Text at the very end has no command after it to flush it.
        FlushText();
        return out_;
    }

private:
    bool Has(std::size_t n) const { return at_ + n <= s_.size(); }
    // Near the end substr returns fewer bytes, which then compare unequal, so no length test is
    // needed first.
    bool StartsWith(std::string_view prefix) const { return s_.substr(at_, prefix.size()) == prefix; }
    // Does no bounds check: Has must have covered the offset.
    unsigned At(std::size_t offset) const { return Byte(s_, at_ + offset); }

    void Emit(std::size_t n, std::string description) {
        // Pending text stands earlier in the stream, so it has to be pushed first. If it cannot be
        // converted it becomes an unknown entry itself, and unknown bytes after it join that
        // entry.
        FlushText();
        if (description == kUnknown && !out_.empty() && out_.back().description == kUnknown) {
            out_.back().bytes += s_.substr(at_, n);  // one line for a run of unknown bytes
            at_ += n;
            return;
        }
        Push(std::string(s_.substr(at_, n)), std::move(description));
        at_ += n;
    }
    // A known command whose parameters the stream cuts short.
    void Incomplete() { Emit(s_.size() - at_, "incomplete command"); }

    void Push(std::string bytes, std::string description) {
        // Stamps the code page in force at this moment, which is why the language command flushes
        // old text before it switches.
        out_.push_back({std::move(bytes), std::move(description), codePage()});
    }

    // Leaves at_ alone, since Text has already moved past these bytes.
    void FlushText() {
        if (text_.empty()) return;
        // Bytes the code page cannot convert are kept and shown as unknown instead of being
        // dropped.
        std::string utf8;
        if (big5_ ? Big5ToUtf8(text_, utf8) : GbkToUtf8(text_, utf8))
            Push(text_, "text \"" + utf8 + "\"");
        else
            Push(text_, kUnknown);
        text_.clear();
    }

    // Each path consumes at least one byte, which is what ends the loop in Run. A 1F that does not
    // begin the full set-up prefix falls through to the last line and is taken alone.
    void Step() {
        const unsigned c = At(0);
        if (StartsWith("\x1F\x1B\x1F"sv)) return Setup();
        if (c == 0x1B) return Esc();
        if (c == 0x1C) return Fs();
        if (c == 0x1D) return Gs();
        if (c == 0x0A) return Emit(1, "LF print and feed one line");
        if (c == 0x10) return Dle();
        if (c >= 0x20 && c != 0x7F) return Text();
        Emit(1, kUnknown);
    }

    void Text() {
        const unsigned c = At(0);
        if (c < 0x80) {
            text_ += s_[at_++];
        } else if (c >= 0x81 && c <= 0xFE && Has(2) && At(1) >= 0x40 && At(1) != 0x7F && At(1) != 0xFF) {
            // Both bytes go together because the second can be 5C or another ASCII value, which
            // would otherwise be read as a character of its own.
            text_ += s_.substr(at_, 2);  // a double-byte character
            at_ += 2;
        } else {
            // Takes only the lead byte; the next one is read afresh and may begin a command.
            Emit(1, kUnknown);
        }
    }

    void Setup() {
        if (!Has(4)) return Incomplete();
        const unsigned f = At(3);
        switch (f) {
            case 0xEE: {
                if (!Has(9)) return Incomplete();
                // With the wrong fixed bytes only the prefix and function byte are taken, and what
                // follows is read as ordinary stream.
                if (!StartsWith("\x1F\x1B\x1F\xEE\x11\x12\x13"sv) || At(8) != 0x0A) return Emit(4, "unknown set-up command EE");
                const unsigned code = At(7);
                // Text after the switch is read in the code page switched to.
                if (code == 0x55 || code == 0x33) {
                    FlushText();  // text before the switch is in the code page before it
                    // Set before Emit, so the entry for the language command already carries the
                    // new code page.
                    big5_ = code == 0x33;
                    return Emit(9, big5_ ? "language Big5, Traditional Chinese (code page 950)"
                                         : "language GB18030, Simplified Chinese (code page 54936)");
                }
                // The frame is right but the code is not known, so the code page stays as it was.
                return Emit(9, Format("language with unknown code %02X", code));
            }
            case 0xFA: {
                if (!Has(5)) return Incomplete();
                const unsigned p = At(4);
                return Emit(5, p == 0x88 ? "short tear function off" : p == 0x11 ? "short tear function on"
                                                                               : Format("short tear function, unknown value %02X", p));
            }
            case 0xF9: {
                if (!Has(5)) return Incomplete();
                const unsigned p = At(4);
                return Emit(5, p == 0x22 ? "bias zero on" : p == 0x77 ? "bias zero off"
                                                                  : Format("bias zero, unknown value %02X", p));
            }
            case 0xF8: {
                if (!Has(5)) return Incomplete();
                const unsigned p = At(4);
                // Null here still describes all five bytes, since the command's length does not
                // depend on the value.
                const char* name = TearInterval(p);
                return Emit(5, name ? Format("short tear time interval %s", name)
                                    : Format("short tear time interval, no interval (value %02X)", p));
            }
            case 0x81:
            case 0x82: {
                if (!Has(9)) return Incomplete();
                // Shared by both lengths: without the fixed 04 05 06 the last two bytes cannot be
                // taken as a length.
                if (At(4) != 0x04 || At(5) != 0x05 || At(6) != 0x06) return Emit(4, Format("unknown set-up command %02X", f));
                return Emit(9, std::string(f == 0x81 ? "receipt maximum length with black mark " : "black mark maximum width ") +
                                   Mm(At(7), At(8)));
            }
            default: return Emit(4, Format("unknown set-up command %02X", f));
        }
    }

    void Esc() {
        if (!Has(2)) return Incomplete();
        const unsigned k = At(1);
        switch (k) {
            case 0x40: return Emit(2, "ESC @ initialise");
            case 0x32: return Emit(2, "ESC 2 default line spacing");
            case 0x33:
                if (!Has(3)) return Incomplete();
                return Emit(3, Format("ESC 3 line spacing %u dots", At(2)));
            case 0x21: {
                if (!Has(3)) return Incomplete();
                // The bits add up: 30 is 10 and 20, so it reads ", double height, double width".
                const unsigned n = At(2);
                std::string modes;
                if (n & 0x01) modes += ", font B";
                if (n & 0x08) modes += ", emphasised";
                if (n & 0x10) modes += ", double height";
                if (n & 0x20) modes += ", double width";
                if (n & 0x80) modes += ", underline";
                return Emit(3, Format("ESC ! print mode %02X", n) + modes);
            }
            case 0x61: {
                if (!Has(3)) return Incomplete();
                const unsigned n = At(2);
                // The parameter may be the number or its ASCII digit: 01 and 31 both mean centred.
                const char* how = (n == 0 || n == 0x30) ? "left" : (n == 1 || n == 0x31) ? "centred"
                                                       : (n == 2 || n == 0x32)          ? "right"
                                                                                         : nullptr;
                return Emit(3, how ? Format("ESC a justification %s", how) : Format("ESC a justification, unknown value %02X", n));
            }
            case 0x64:
                if (!Has(3)) return Incomplete();
                return Emit(3, Format("ESC d print and feed %u lines", At(2)));
            // The number of parameters is not known here, so any that follow are decoded as text
            // or commands.
            default: return Emit(2, Format("unknown ESC command %02X", k));
        }
    }

    void Dle() {
        if (!Has(2)) return Incomplete();
        // Only the DLE is given up; the byte after it may start something valid.
        if (At(1) != 0x04) return Emit(1, kUnknown);
        if (!Has(3)) return Incomplete();
        static const char* const kinds[] = {"printer status", "offline cause", "error cause", "paper sensor"};
        const unsigned n = At(2);
        // This test also keeps the index n - 1 within the four names.
        if (n < 1 || n > 4) return Emit(3, Format("DLE EOT status request of unknown kind %02X", n));
        Emit(3, Format("DLE EOT %u status request: %s", n, kinds[n - 1]));
    }

    void Fs() {
        if (!Has(2)) return Incomplete();
        const unsigned k = At(1);
        if (k == 0x26) return Emit(2, "FS & Chinese character mode on");
        if (k == 0x2E) return Emit(2, "FS . Chinese character mode off");
        if (k == 0x57) {
            if (!Has(3)) return Incomplete();
            const unsigned n = At(2);
            // Only the lowest bit counts, so 01 and the ASCII digit 31 both switch it on.
            return Emit(3, Format("FS W quadruple size %s", (n & 1) ? "on" : "off"));
        }
        if (k == 0x32) {
            // Four bytes of command and code, then 24 x 24 dots at 8 to a byte, which makes 72.
            if (!Has(4 + 72)) return Incomplete();
            unsigned set = 0;
            for (std::size_t i = 0; i < 72; ++i)
                for (unsigned b = At(4 + i); b; b &= b - 1) ++set;
            return Emit(4 + 72, Format("FS 2 define user character %02X %02X, 24 x 24 dots, %u set", At(2), At(3), set));
        }
        Emit(2, Format("unknown FS command %02X", k));
    }

    void Gs() {
        if (!Has(2)) return Incomplete();
        const unsigned k = At(1);
        if (k == 0x0C) return Emit(2, "GS FF feed marked paper to the print start position");
        if (k == 0x56) {
            if (!Has(3)) return Incomplete();
            const unsigned m = At(2);
            const char* how = (m == 0 || m == 0x30) ? "full" : (m == 1 || m == 0x31) ? "partial" : nullptr;
            return Emit(3, how ? Format("GS V %s cut", how) : Format("GS V cut, unknown value %02X", m));
        }
        // Has to come before the GS T test below, which matches the same first two bytes. If the
        // length field is not 04 00 the code falls through to that test: 1D 54 1D is reported as
        // GS T with value 1D and reading resumes at the 28.
        if (StartsWith("\x1D\x54\x1D\x28\x46"sv)) {  // as the adjustments are sent: 1D 54 ahead of GS ( F
            if (!Has(11)) return Incomplete();
            // Five bytes of prefix and two of length put the four parameters at offset 7, 11 bytes
            // in all; without the leading 1D 54 they start at 5 and the total is 9.
            if (At(5) == 4 && At(6) == 0) return Adjustment(11, 7);
        }
        if (StartsWith("\x1D\x28\x46"sv)) {
            if (!Has(9)) return Incomplete();
            if (At(3) == 4 && At(4) == 0) return Adjustment(9, 5);
        }
        if (k == 0x54) {
            if (!Has(3)) return Incomplete();
            return Emit(3, Format("GS T print position, value %02X", At(2)));
        }
        // Also reached by a GS ( F whose length field is not 04 00; two bytes are taken and the
        // rest is read anew.
        Emit(2, Format("unknown GS command %02X", k));
    }

    // GS ( F: a, m, nL, nH at offset a.
    void Adjustment(std::size_t n, std::size_t a) {
        const unsigned which = At(a), direction = At(a + 1);
        const char* what = which == 1 ? "print start" : which == 2 ? "cut position" : nullptr;
        const char* way = direction == 0 ? "forward" : direction == 1 ? "backward" : "in an unknown direction";
        // Takes all n bytes even for an unknown kind, because the length field has already fixed
        // the size.
        if (!what) return Emit(n, Format("GS ( F adjustment of unknown kind %02X", which));
        Emit(n, Format("GS ( F %s after the black mark, %s ", what, way) + Mm(At(a + 2), At(a + 3)));
    }

    std::string_view s_;
    std::size_t at_ = 0;
    std::string text_;
    bool big5_ = false;  // text is Big5 after the Big5 language command, GBK before
    std::vector<DecodedCommand> out_;
};

}  // namespace

std::vector<DecodedCommand> Decode(std::string_view stream) {
    CodePage codePage = CodePage::Gbk;
    // Starts in GBK and drops the closing code page, so this form suits a stream that is complete
    // in itself.
    return Decode(stream, codePage);
}

// codePage is read at the start and overwritten at the end: pass the same variable again to decode
// the next stream in the language this one left set. Nothing else carries over, so a command split
// between two calls is reported as incomplete in the first.
std::vector<DecodedCommand> Decode(std::string_view stream, CodePage& codePage) {
    Reader reader(stream, codePage);
    std::vector<DecodedCommand> commands = reader.Run();
    codePage = reader.codePage();
    return commands;
}

std::string HexBytes(std::string_view bytes) {
    std::string out;
    // Room for a space, two hex digits and the closing NUL; c is a single byte, so it cannot need
    // more.
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", c);
        out += buf;
    }
    return out;
}

}  // namespace langset
