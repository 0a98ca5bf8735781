/*
 * Runs the form as a plain Win32 window. The constructor registers the class, creates the window
 * and builds the controls from design::kControls, whose array index gives each control its id.
 * WindowProc finds the object through the window's user data and passes messages to Handle; a
 * button click goes on to Clicked, Run, Read, the form logic and Present. The lists' text boxes
 * are subclassed with ListEditProc, which lets the edit change first and then has Typed choose the
 * item. TranslateKeys has to see a message before it is dispatched.
 */
#include "ui_win32/emulationp_win32.h"

#include <commctrl.h>

#include <algorithm>

#include "form/list_typing.h"
#include "ui_win32/design_table.h"

namespace langset::win32 {

namespace {

constexpr wchar_t kWindowClass[] = L"TForm1";
// A control's id is this plus its index in design::kControls: entry 3 gets 103, and Clicked
// subtracts it again.
constexpr int kFirstControlId = 100;
constexpr int kItemHeight = 16;  // the open lists' items
constexpr int kOuterWidth = 506, kOuterHeight = 209;  // the window's design size, borders and caption included

// The first call measures and the second fills. The length is passed explicitly, so no terminator
// is counted; empty input returns early because the API treats a length of zero as an error.
std::wstring Wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// The reverse of Wide, by the same measure and fill. For CP_UTF8 the last two arguments have to be
// null.
std::string Utf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                        nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// The reported length can be larger than the real one, so the string is cut to the count actually
// copied. The extra character makes room for the terminator, which the resize drops.
std::wstring WindowText(HWND w) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(w)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(w, text.data(), static_cast<int>(text.size()))));
    return text;
}

// An index that is out of range gives CB_ERR and so an empty string.
std::wstring ItemText(HWND combo, int i) {
    const LRESULT n = ::SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    if (n == CB_ERR) return {};
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(n));
    return text;
}

// Finds the text box inside a list. GetComboBoxInfo needs cbSize set beforehand; on failure the
// result is null.
HWND ListEdit(HWND combo) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    return ::GetComboBoxInfo(combo, &info) ? info.hwndItem : nullptr;
}

// The table has red in the high byte, COLORREF in the low one: 0xFF8000 becomes 0x0080FF.
COLORREF Colour(int rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Shows the busy cursor while a channel works.
struct BusyCursor {
    BusyCursor() : previous(::SetCursor(::LoadCursorW(nullptr, MAKEINTRESOURCEW(32514)))) {}  // IDC_WAIT
    // SetCursor returned null if no cursor was set before; the arrow is used then.
    ~BusyCursor() { ::SetCursor(previous ? previous : ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512))); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
    HCURSOR previous;
};

}  // namespace

// logic_ copies from found and found_ takes it by move, so logic_ has to be declared before found_
// in the class: members are initialised in declaration order.
TForm1::TForm1(HINSTANCE instance, PortNames ports, std::vector<FoundPort> found, int show, MessageNote note)
    : instance_(instance), logic_(std::move(ports), found), found_(std::move(found)), note_(std::move(note)) {
    // A system colour brush belongs to the system, so the destructor does not delete it.
    face_ = ::GetSysColorBrush(COLOR_BTNFACE);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &TForm1::WindowProc;
    wc.hInstance = instance_;
    wc.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.hbrBackground = face_;
    wc.lpszClassName = kWindowClass;
    ::RegisterClassExW(&wc);
    // The caption only: no window icon, no system menu, no minimise, maximise
    // or close box; the border can be sized.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | WS_CLIPCHILDREN;
    // The last argument, this, reaches WindowProc in WM_NCCREATE and ties the window to the
    // object.
    hwnd_ = ::CreateWindowExW(0, kWindowClass, Wide(design::kTitle).c_str(), style, design::kLeft, design::kTop,
                              kOuterWidth, kOuterHeight, nullptr, nullptr, instance_, this);
    if (!hwnd_) return;
    if (HDC dc = ::GetDC(hwnd_)) {
        // Scaled divides by 96 and multiplies by this, so it has to be known before CreateControls
        // computes sizes and fonts.
        dpi_ = ::GetDeviceCaps(dc, LOGPIXELSY);
        ::ReleaseDC(hwnd_, dc);
    }
    CreateControls();
    ::ShowWindow(hwnd_, show);
    ::UpdateWindow(hwnd_);
    ::SetFocus(Control("dk"));
}

TForm1::~TForm1() {
    // The window may already be gone, closed by the user, while hwnd_ keeps its old value; hence
    // IsWindow. It is destroyed before the fonts because its controls still use them.
    if (hwnd_ && ::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    for (auto& [key, font] : fonts_) ::DeleteObject(font);
}

// MulDiv rounds to the nearest whole number: 13 design pixels at 120 dpi are 16.25, so 16.
int TForm1::Scaled(int designPixels) const { return ::MulDiv(designPixels, dpi_, 96); }

// Creates each font once and keeps it in fonts_, which owns it until the destructor. The key joins
// family, weight and unscaled size, as in "Arial/b/13". The negative height asks for character
// height rather than cell height, matching a pixel size.
HFONT TForm1::Font(const std::string& family, bool bold, int pixels) {
    const std::string key = family + (bold ? "/b/" : "/n/") + std::to_string(pixels);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    // DEFAULT_CHARSET: the full-width colons of two labels come from a fallback font.
    HFONT font = ::CreateFontW(-Scaled(pixels), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                               DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH | FF_DONTCARE, Wide(family).c_str());
    fonts_[key] = font;
    return font;
}

void TForm1::CreateControls() {
    // Created in tab order, so that Tab follows the design; the rest after.
    std::vector<int> order;
    // Indexes are sorted rather than the controls, so an id still points to its own table entry.
    for (int i = 0; i < static_cast<int>(std::size(design::kControls)); ++i) order.push_back(i);
    // A negative tab order counts as 1 << 20 and goes last; the stable sort keeps such controls in
    // table order. Tab orders 2, -1, 0 give the indexes 2, 0, 1.
    std::stable_sort(order.begin(), order.end(), [](int a, int b) {
        const int ta = design::kControls[a].tabOrder, tb = design::kControls[b].tabOrder;
        return (ta < 0 ? 1 << 20 : ta) < (tb < 0 ? 1 << 20 : tb);
    });
    for (const int i : order) {
        const design::Control& c = design::kControls[i];
        DWORD style = WS_CHILD | (c.visible ? WS_VISIBLE : 0u) | (c.tabOrder >= 0 ? WS_TABSTOP : 0u);
        DWORD exStyle = 0;
        const wchar_t* cls = L"STATIC";
        int height = Scaled(c.height);
        switch (c.kind) {
            case design::Kind::Label:
                style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;  // a text too long is cut, never wrapped away
                break;
            case design::Kind::Edit:
                cls = L"EDIT";
                style |= ES_AUTOHSCROLL;
                exStyle = WS_EX_CLIENTEDGE;
                break;
            case design::Kind::Button:
                cls = L"BUTTON";
                // A standard push button ignores a text colour, so a coloured one is owner-drawn:
                // it sends WM_DRAWITEM and DrawButton paints it.
                style |= c.textColour >= 0 ? BS_OWNERDRAW : BS_PUSHBUTTON;
                break;
            case design::Kind::ComboBox:
                cls = L"COMBOBOX";
                style |= CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL;
                // A list's window height includes its open part: eight visible items add 128
                // pixels at 96 dpi.
                height += Scaled(kItemHeight) * c.maxVisibleItems;  // the open list below the text
                break;
        }
        // A list starts without text; CB_SETCURSEL below fills it from the selected item.
        const std::wstring text = c.kind == design::Kind::ComboBox ? std::wstring() : Wide(c.text);
        HWND w = ::CreateWindowExW(exStyle, cls, text.c_str(), style, Scaled(c.x), Scaled(c.y), Scaled(c.width), height,
                                   hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + i)),
                                   instance_, nullptr);
        ::SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(Font(c.family, c.bold, c.pixelSize)), FALSE);
        controls_[c.name] = w;
        // A negative colour means the system's own, and such a control gets no entry here.
        if (c.textColour >= 0) colours_[w] = Colour(c.textColour);
        if (c.kind != design::Kind::ComboBox) continue;
        for (int k = 0; k < c.itemCount; ++k)
            ::SendMessageW(w, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(c.items[k]).c_str()));
        // Only dk lists the found devices, after its fixed items and in the order of found_, so
        // that DestinationOf can turn the index back into an entry.
        if (std::string_view(c.name) == "dk")
            for (const FoundPort& p : found_)
                ::SendMessageW(w, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(p.path).c_str()));
        ::SendMessageW(w, CB_SETITEMHEIGHT, 0, Scaled(kItemHeight));
        ::SendMessageW(w, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), Scaled(c.height) - 6);  // the text field
        ::SendMessageW(w, CB_SETCURSEL, static_cast<WPARAM>(c.currentIndex), 0);
        // The form pointer comes back to ListEditProc as its last argument.
        if (HWND edit = ListEdit(w)) ::SetWindowSubclass(edit, &TForm1::ListEditProc, 1, reinterpret_cast<DWORD_PTR>(this));
    }
}

// Gives null for a name that CreateControls did not register.
HWND TForm1::Control(const char* name) const {
    const auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second;
}

LRESULT CALLBACK TForm1::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // hwnd_ is set here because CreateWindowExW has not returned yet, while Handle already needs
    // it for DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TForm1*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages that arrive before WM_NCCREATE find no object and get the default treatment.
    return form ? form->Handle(message, wParam, lParam) : ::DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT TForm1::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            // BN_CLICKED is 0, the same code a menu command carries; a nonzero lParam, the
            // control's window, tells a control's notice apart.
            if (HIWORD(wParam) == BN_CLICKED && lParam != 0) Clicked(LOWORD(wParam));
            return 0;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            HWND w = reinterpret_cast<HWND>(lParam);
            // The sender is looked up first, then its parent. For a control directly on the form
            // the parent is the form itself, which has no colour entry.
            auto it = colours_.find(w);
            if (it == colours_.end()) it = colours_.find(::GetParent(w));  // a list's text box
            if (it != colours_.end()) ::SetTextColor(dc, it->second);
            // The returned brush fills the background and has to match the colour set behind the
            // text, or the letters would stand in boxes of another shade.
            if (message == WM_CTLCOLORSTATIC) {
                ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
                return reinterpret_cast<LRESULT>(face_);
            }
            ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
        }
        case WM_DRAWITEM:
            DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        // Destroying the window brings WM_DESTROY, whose quit message ends the message loop.
        case WM_CLOSE:
            ::DestroyWindow(hwnd_);
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            return ::DefWindowProcW(hwnd_, message, wParam, lParam);
    }
}

void TForm1::DrawButton(const DRAWITEMSTRUCT& item) {
    // A button with a text colour of its own, drawn as a push button.
    RECT r = item.rcItem;
    const bool pushed = item.itemState & ODS_SELECTED;
    ::DrawFrameControl(item.hDC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0u));
    const std::wstring text = WindowText(item.hwndItem);
    // The control's own font, set by CreateControls, is selected for the text; the previous one is
    // kept so that it can be put back into the device context.
    const HGDIOBJ font = ::SelectObject(
        item.hDC, reinterpret_cast<HGDIOBJ>(::SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
    const auto it = colours_.find(item.hwndItem);
    ::SetTextColor(item.hDC, it != colours_.end() ? it->second : ::GetSysColor(COLOR_BTNTEXT));
    ::SetBkMode(item.hDC, TRANSPARENT);
    // The text moves with the pressed frame by one pixel.
    if (pushed) ::OffsetRect(&r, 1, 1);
    ::DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SelectObject(item.hDC, font);
    if (item.itemState & ODS_FOCUS) {
        // Starts again from the item's rectangle, since r may have been shifted.
        RECT focus = item.rcItem;
        ::InflateRect(&focus, -4, -4);
        ::DrawFocusRect(item.hDC, &focus);
    }
}

LRESULT CALLBACK TForm1::ListEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR formPtr) {
    auto* form = reinterpret_cast<TForm1*>(formPtr);
    HWND combo = ::GetParent(edit);
    switch (message) {
        case WM_CHAR: {
            if (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_TAB) return 0;  // they select nothing
            // The edit handles the character first, because Typed reads the text as it stands
            // afterwards.
            const LRESULT r = ::DefSubclassProc(edit, message, wParam, lParam);
            // Backspace is character 8, so it falls below 0x20 too and has to be excepted; Ctrl+C
            // is 3.
            const bool control = wParam < 0x20 && wParam != VK_BACK;  // Ctrl+C and the like change no text
            if (!control) form->Typed(combo, wParam == VK_BACK);
            return r;
        }
        case WM_KEYDOWN:
            // Delete produces no WM_CHAR, so it is caught as a key press.
            if (wParam == VK_DELETE) {
                const LRESULT r = ::DefSubclassProc(edit, message, wParam, lParam);
                form->Typed(combo, true);
                return r;
            }
            break;
        case WM_CUT:
        case WM_CLEAR:
        case WM_PASTE: {
            const LRESULT r = ::DefSubclassProc(edit, message, wParam, lParam);
            // Pasted text is completed like typed text; cutting and clearing count as deletions.
            form->Typed(combo, message != WM_PASTE);
            return r;
        }
        default:
            break;
    }
    return ::DefSubclassProc(edit, message, wParam, lParam);
}

// Brings the selected item into line with the text after an edit. A deletion always ends with no
// selection: completing again would put back at once what the user had just removed.
void TForm1::Typed(HWND combo, bool deleted) {
    HWND edit = ListEdit(combo);
    const std::wstring text = WindowText(edit);
    // The caret is saved now because changing the selection and the text below would lose it.
    DWORD from = 0, to = 0;
    ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    int index = -1;
    std::wstring shown = text;
    if (!deleted) {
        std::vector<std::string> items;
        const int n = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) items.push_back(Utf8(ItemText(combo, i)));
        index = FirstItemBeginningWith(items, Utf8(text));
        // Typing "com" where COM1 is the first match shows "com1": the typed letters keep their
        // case and the rest comes from the item. A match differs at most in ASCII case, so both
        // prefixes have the same length and substr stays in range.
        if (index >= 0) shown = text + ItemText(combo, index).substr(text.size());
    }
    // Setting the selection rewrites the text: the typed one goes back, with
    // the completed part highlighted.
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ::SetWindowTextW(edit, shown.c_str());
    // After a completion the highlight runs from the end of the typed text, 3 to 4 for "com1", so
    // that the next character replaces it.
    if (index >= 0)
        ::SendMessageW(edit, EM_SETSEL, text.size(), static_cast<LPARAM>(shown.size()));
    else
        ::SendMessageW(edit, EM_SETSEL, from, static_cast<LPARAM>(to));
}

// Returns true when the message has been dealt with and must not be dispatched again, false when
// the loop should go on with it.
bool TForm1::TranslateKeys(MSG& msg) {
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE)) {
        // Enter clicks only the button that has the focus; Esc clicks nothing.
        // An open list takes both itself: Enter chooses the highlighted item.
        HWND focus = ::GetFocus();
        HWND parent = ::GetParent(focus);
        // In an open list the focus is in the inner text box, whose parent is the list and not the
        // form. False lets the key reach it.
        if (parent && parent != hwnd_ && ::SendMessageW(parent, CB_GETDROPPEDSTATE, 0, 0)) return false;
        wchar_t cls[16] = {};
        ::GetClassNameW(focus, cls, 16);
        // The system registers this class as "Button", and the comparison is case-sensitive.
        if (msg.wParam == VK_RETURN && parent == hwnd_ && std::wstring_view(cls) == L"Button")
            ::SendMessageW(focus, BM_CLICK, 0, 0);
        return true;
    }
    // Handles Tab and the other dialog keys, and dispatches the messages it accepts itself.
    return ::IsDialogMessageW(hwnd_, &msg) != 0;
}

// Takes the same snapshot as the Qt window through ReadControls; the names asked for are looked up
// in controls_.
FormValues TForm1::Read() const {
    const ControlReader reader{
        [&](const char* name) { return Utf8(WindowText(Control(name))); },
        [&](const char* name) {
            const LRESULT i = ::SendMessageW(Control(name), CB_GETCURSEL, 0, 0);
            return i == CB_ERR ? -1 : static_cast<int>(i);
        },
        [&](const char* name) { return Utf8(ItemText(Control(name), 0)); },
    };
    // The user's decimal separator, as the Qt window takes it from the locale.
    wchar_t separator[8] = {};
    // The call returns 0 on failure, and a point is used then.
    const bool known = ::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) > 0;
    return ReadControls(reader, known ? Utf8(separator) : ".");
}

// The inner block restores the cursor before Present opens a box. If the handler throws, the
// cursor is restored as well and the exception goes on to Clicked.
void TForm1::Run(Outcome (FormLogic::*handler)(const FormValues&)) {
    const FormValues values = Read();
    Outcome outcome;
    {
        const BusyCursor busy;
        outcome = (logic_.*handler)(values);
    }
    Present(outcome);
}

void TForm1::Present(const Outcome& outcome) {
    // Written before the loop, because each message box blocks until it is answered.
    if (outcome.echo) ::SetWindowTextW(Control("Edit5"), Wide(*outcome.echo).c_str());
    const std::wstring title = Wide(kApplicationTitle);
    for (const Message& m : outcome.messages) {
        // The note, if one was given, is called before the box opens, so it does not wait for the
        // user's answer.
        if (note_) note_(m.kind, m.text);
        const UINT kind = m.kind == MessageKind::Plain ? 0u : MB_ICONERROR;
        ::MessageBoxW(hwnd_, Wide(m.text).c_str(), title.c_str(), MB_OK | MB_TASKMODAL | kind);
    }
}

void TForm1::Clicked(int id) {
    const int i = id - kFirstControlId;
    // Rejects ids outside the table before they are used as an index.
    if (i < 0 || i >= static_cast<int>(std::size(design::kControls))) return;
    const std::string_view name = design::kControls[i].name;
    static const std::pair<std::string_view, Outcome (FormLogic::*)(const FormValues&)> handlers[] = {
        {"Button14", &FormLogic::Button14Click}, {"Button6", &FormLogic::Button6Click},
        {"Button12", &FormLogic::Button12Click}, {"Button13", &FormLogic::Button13Click},
        {"Button7", &FormLogic::Button7Click},   {"Button8", &FormLogic::Button8Click},
        {"Button1", &FormLogic::Button1Click},   {"Button2", &FormLogic::Button2Click},
        {"Button4", &FormLogic::Button4Click},   {"Button9", &FormLogic::Button9Click},
        {"Button5", &FormLogic::Button5Click},   {"Button11", &FormLogic::Button11Click},
        {"Button10", &FormLogic::Button10Click},
    };
    // Closing needs neither the controls' values nor the form logic, so it is settled before the
    // handler table.
    if (name == "Button3") {  // Close
        ::DestroyWindow(hwnd_);
        return;
    }
    // Nothing may leave a window procedure: what the form logic does not turn
    // into a message itself (it runs out of memory, say) is shown here.
    try {
        // A name that is not in the table runs nothing.
        for (const auto& [button, handler] : handlers)
            if (button == name) Run(handler);
    } catch (const std::exception& e) {
        // nullopt leaves Edit5 as it is; only the error box appears.
        Present({std::nullopt, {{MessageKind::ErrorBox, ErrorBoxText(e.what())}}});
    }
}

}  // namespace langset::win32
