// Start-up of the window.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "ui/emulationp.h"
#include "ui/message_boxes.h"

int main(int argc, char* argv[]) {
    // A launcher asks for the start state with --maximized or --minimized; Qt's own
    // options (-qwindowgeometry, -platform ...) pass through to QApplication.
    Qt::WindowState state = Qt::WindowNoState;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("emulationsetup %s\n", LANGSET_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--maximized") == 0) state = Qt::WindowMaximized;
        if (std::strcmp(argv[i], "--minimized") == 0) state = Qt::WindowMinimized;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("emulationsetup"));
    QApplication::setApplicationDisplayName(QString::fromUtf8(langset::kApplicationTitle));
    QApplication::setApplicationVersion(QStringLiteral(LANGSET_VERSION));
    langset::TForm1 form;
    form.setWindowState(state);
    form.show();
    return app.exec();
}
