#pragma once
// The two ways the window tells the user something.
#include <QString>

class QWidget;

namespace langset {

// The application title, also every message box's caption.
inline constexpr const char* kApplicationTitle = "80mm Thermal Printer's Language set program V1.0";

// The error box's text: the message, plus a full stop when it is not empty and
// its last character sorts after '.'.
QString ErrorBoxText(const QString& message);

// Plain message dialog: modal, centred on the screen, no icon, one OK that
// answers Enter and Esc, text wrapped at half the screen width.
void ShowPlainMessage(QWidget* parent, const QString& text);

// The default error box: stop icon, one OK, the text of ErrorBoxText.
void ShowErrorBox(QWidget* parent, const QString& message);

}  // namespace langset
