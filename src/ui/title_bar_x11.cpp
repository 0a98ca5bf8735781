/*
 * Rewrites the window's _MOTIF_WM_HINTS property over Qt's own X connection so that the frame
 * shows a title, a border and resize handles. It reads the property first to keep the functions
 * already set there, then replaces all five words. On another platform, or with no native window
 * yet, it returns and changes nothing.
 */
#include "ui/title_bar.h"

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace langset {

namespace {

// The Motif window-manager hints: flags, functions, decorations, input mode, status.
constexpr std::uint32_t kHintsFunctions = 1, kHintsDecorations = 2;
constexpr std::uint32_t kDecorBorder = 1u << 1, kDecorResizeHandles = 1u << 2, kDecorTitle = 1u << 3;
constexpr std::uint32_t kFunctionsResize = 1u << 1, kFunctionsMove = 1u << 2;

}  // namespace

void ShowCaptionOnly(QWidget* window) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;  // offscreen, Wayland ...
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    // windowHandle is null until the native window exists, which is why the caller asks for winId
    // first.
    if (!x11 || !x11->connection() || !window->windowHandle()) return;
    xcb_connection_t* c = x11->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    const char* name = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (!atom) return;
    // Keep the functions Qt chose from the window flags; add the decorations.
    std::uint32_t hints[5] = {kHintsFunctions, kFunctionsResize | kFunctionsMove, 0, 0, 0};
    if (xcb_get_property_reply_t* now =
            xcb_get_property_reply(c, xcb_get_property(c, 0, id, atom->atom, atom->atom, 0, 5), nullptr)) {
        // Eight bytes cover the flags and the functions, the two words read here.
        if (now->format == 32 && xcb_get_property_value_length(now) >= 8) {
            const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(now));
            if (values[0] & kHintsFunctions) hints[1] = values[1];
        }
        std::free(now);
    }
    // The flags become 1 | 2 = 3, and the decorations 2 | 4 | 8 = 14.
    hints[0] |= kHintsDecorations;
    hints[2] = kDecorBorder | kDecorResizeHandles | kDecorTitle;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom->atom, atom->atom, 32, 5, hints);
    xcb_flush(c);
    // xcb replies belong to the caller and are released with free.
    std::free(atom);
}

}  // namespace langset
