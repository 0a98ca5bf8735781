// Start-up of the window.
#include <QApplication>
#include <QCommandLineParser>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>

#include "discovery/port_discovery.h"
#include "form/form_logic.h"
#include "ui/emulationp.h"
#include "ui/translations.h"

namespace {

struct Options {
    QCommandLineOption maximized{QStringLiteral("maximized"), QStringLiteral("Open the window maximised.")};
    QCommandLineOption minimized{QStringLiteral("minimized"), QStringLiteral("Open the window minimised.")};
};

void Describe(QCommandLineParser& parser, const Options& o) {
    parser.setApplicationDescription(
        QStringLiteral("Sets the character-set language of an 80 mm thermal receipt printer."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(o.maximized);
    parser.addOption(o.minimized);
}

bool HasDisplay() {
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char* argv[]) {
    // A printer device whose reader left must fail as a write error ("I/O error 32").
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication::setApplicationName(QStringLiteral("emulationsetup"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LANGSET_VERSION));
    const Options options;
    {
        // --help and --version answer before any display is needed. Qt's own
        // options (-platform, -qwindowgeometry ...) are not known yet: the real
        // check follows once QApplication has taken them out.
        QStringList args;
        for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
        QCommandLineParser early;
        Describe(early, options);
        early.parse(args);
        if (early.isSet(QStringLiteral("help"))) {
            std::fputs(qPrintable(early.helpText()), stdout);
            return 0;
        }
        if (early.isSet(QStringLiteral("version"))) {
            std::printf("emulationsetup %s\n", LANGSET_VERSION);
            return 0;
        }
    }
    if (!HasDisplay()) {
        std::fputs("emulationsetup needs a graphical display (DISPLAY or WAYLAND_DISPLAY is not set).\n", stderr);
        return 1;
    }
    // The device scan runs while Qt starts, so the window opens no later for it.
    auto scan = std::async(std::launch::async, langset::DiscoverPorts);
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QString::fromUtf8(langset::kApplicationTitle));
    langset::InstallTranslations(QLocale::system(), langset::CatalogueDir());  // LANG, LC_ALL, LC_MESSAGES
    QCommandLineParser parser;
    Describe(parser, options);
    parser.process(app);  // an unknown option: a message and exit code 1
    const Qt::WindowState state = parser.isSet(options.maximized)   ? Qt::WindowMaximized
                                  : parser.isSet(options.minimized) ? Qt::WindowMinimized
                                                                    : Qt::WindowNoState;
    langset::TForm1 form(langset::PortNames::Default(), scan.get());
    form.setWindowState(state);
    form.show();
    return app.exec();
}
