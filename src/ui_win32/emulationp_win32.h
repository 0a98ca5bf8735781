#pragma once
// The one window on Windows, as native Win32 controls: built from the design
// table generated from the Qt form, a thin view over the same form logic.
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "channels/port_names.h"
#include "discovery/found_port.h"
#include "form/form_logic.h"

namespace langset::win32 {

class TForm1 {
public:
    // Where the window's messages go as they are shown (a test log), beside the dialogs.
    using MessageNote = std::function<void(MessageKind, const std::string&)>;

    // found: devices listed after the nine fixed port items. show: SW_SHOWNORMAL,
    // SW_SHOWMAXIMIZED or SW_SHOWMINIMIZED.
    TForm1(HINSTANCE instance, PortNames ports, std::vector<FoundPort> found, int show, MessageNote note = {});
    ~TForm1();
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    HWND handle() const { return hwnd_; }
    // Keyboard navigation of the window (Tab, Enter and Space on buttons, Esc
    // doing nothing). True when the message was handled.
    bool TranslateKeys(MSG& msg);

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ListEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR form);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    HWND Control(const char* name) const;
    HFONT Font(const std::string& family, bool bold, int pixels);
    int Scaled(int designPixels) const;

    // The lists' typed text (Part of the window's rules): completes on typing,
    // selects nothing on deleting.
    void Typed(HWND combo, bool deleted);

    FormValues Read() const;
    void Run(Outcome (FormLogic::*handler)(const FormValues&));
    void Present(const Outcome& outcome);
    void Clicked(int id);
    void DrawButton(const DRAWITEMSTRUCT& item);

    HINSTANCE instance_;
    HWND hwnd_ = nullptr;
    int dpi_ = 96;
    std::map<std::string, HWND> controls_;
    std::map<HWND, COLORREF> colours_;  // controls with a text colour of their own
    std::map<std::string, HFONT> fonts_;
    HBRUSH face_ = nullptr;
    FormLogic logic_;
    std::vector<FoundPort> found_;
    MessageNote note_;
};

}  // namespace langset::win32
