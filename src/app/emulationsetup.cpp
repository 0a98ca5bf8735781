// Start-up of the window.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "ui/emulationp.h"
#include "ui/message_boxes.h"

int main(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("emulationsetup %s\n", LANGSET_VERSION);
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("emulationsetup"));
    QApplication::setApplicationDisplayName(QString::fromUtf8(langset::kApplicationTitle));
    QApplication::setApplicationVersion(QStringLiteral(LANGSET_VERSION));
    langset::TForm1 form;
    form.show();
    const int rc = app.exec();
    return rc;
}
