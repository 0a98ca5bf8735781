#pragma once
// The two ways the window tells the user something.
#include <QString>

class QWidget;

namespace langset {

// Plain message dialog: modal, centred on the screen, no icon, one OK that
// answers Enter and Esc, text wrapped at half the screen width.
void ShowPlainMessage(QWidget* parent, const QString& text);

// The default error box: stop icon, one OK, the text as given (the form logic
// has added its full stop).
void ShowErrorBox(QWidget* parent, const QString& text);

}  // namespace langset
