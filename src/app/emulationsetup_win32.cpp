// Start-up of the window on Windows.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "discovery/port_discovery.h"
#include "form/form_logic.h"
#include "form/port_choice.h"
#include "ui_win32/emulationp_win32.h"

namespace {

constexpr char kUsage[] =
    "Usage: emulationsetup [--maximized | --minimized]\n"
    "Sets the character-set language of an 80 mm thermal receipt printer.\n\n"
    "  --maximized         open the window maximised\n"
    "  --minimized         open the window minimised\n"
    "  --message-log FILE  also write each message the window shows to FILE (for tests)\n"
    "  --help              show this text\n"
    "  --version           show the version\n";

// Text for whoever started the program: its standard output, or the console
// of the command prompt it was started from. A window program has neither by itself.
void Say(const std::string& text, DWORD which = STD_OUTPUT_HANDLE) {
    // The handle can be null or invalid here. After attaching to the parent's console it has to be
    // asked for again, and with no such console the text is silently dropped.
    HANDLE out = ::GetStdHandle(which);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) {
        if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
        out = ::GetStdHandle(which);
    }
    DWORD written = 0;
    ::WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string Utf8(const wchar_t* wide) {
    // The length -1 makes the count include the terminating zero: "ab" gives n = 3 and a string of
    // 2. A failed call gives 0 and so an empty string.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
    if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), n, nullptr, nullptr);
    return out;
}

// The devices found, less those the nine fixed items already name.
std::vector<langset::FoundPort> FoundBeyondTheFixedItems() {
    std::vector<langset::FoundPort> found = langset::DiscoverPorts();
    found.erase(std::remove_if(found.begin(), found.end(),
                               [](const langset::FoundPort& p) {
                                   // Paths are compared whole and case-sensitively, so COM1 to
                                   // COM6, LPT1 and LPT2 go while COM7 or COM10 stays.
                                   for (int i = 1; i <= 6; ++i)
                                       if (p.path == "COM" + std::to_string(i)) return true;
                                   return p.path == "LPT1" || p.path == "LPT2";
                               }),
                found.end());
    return found;
}

}  // namespace

// Options are taken from left to right: the last of --maximized and --minimized wins, and --help
// or --version returns before the port scan and any window.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    std::wstring logPath;
    for (int i = 1; i < argc; ++i) {
        const std::wstring a = argv[i];
        if (a == L"--version") {
            Say("emulationsetup " LANGSET_VERSION "\n");
            return 0;
        } else if (a == L"--help") {
            Say(kUsage);
            return 0;
        } else if (a == L"--maximized") {
            show = SW_SHOWMAXIMIZED;
        } else if (a == L"--minimized") {
            show = SW_SHOWMINIMIZED;
        } else if (a == L"--message-log" && i + 1 < argc) {
            // Takes the following argument as the file name. As the last argument the option has
            // none, so it ends in the unknown-option branch.
            logPath = argv[++i];
        } else {
            Say("emulationsetup: unknown option '" + Utf8(argv[i]) + "'\n" + kUsage, STD_ERROR_HANDLE);
            return 1;
        }
    }
    ::LocalFree(argv);

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    // Stays empty unless a log file was named.
    langset::win32::TForm1::MessageNote note;
    if (!logPath.empty()) {
        note = [logPath](langset::MessageKind kind, const std::string& text) {
            // Opened and closed for each message, so the file is complete after every one. Binary
            // mode keeps "\n" a single byte, and a file that can't be opened only loses the note.
            if (FILE* f = ::_wfopen(logPath.c_str(), L"ab")) {
                std::fprintf(f, "%s: %s\n", kind == langset::MessageKind::Plain ? "plain" : "error", text.c_str());
                std::fclose(f);
            }
        };
    }
    // The port scan runs to its end on this thread before the form's constructor starts. The value
    // of show is the system's own unless an option replaced it.
    langset::win32::TForm1 form(instance, langset::PortNames::Default(), FoundBeyondTheFixedItems(), show, note);
    if (!form.handle()) return 1;
    MSG msg;
    // GetMessageW returns 0 for WM_QUIT and -1 on failure; the test ends the loop on both.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (form.TranslateKeys(msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}
