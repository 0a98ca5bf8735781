/*
 * Holds two translators, Qt's and the program's, in function-local statics, and replaces both at
 * each InstallTranslations call. The serial texts are routed through QCoreApplication only when
 * the program's own catalogue was loaded.
 */
#include "ui/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#include "channels/errors.h"

namespace langset {

namespace {

std::unique_ptr<QTranslator>& QtCatalogue() {
    static std::unique_ptr<QTranslator> t;
    return t;
}

std::unique_ptr<QTranslator>& OurCatalogue() {
    static std::unique_ptr<QTranslator> t;
    return t;
}

// Loads name_<locale>.qm from dir into slot, or leaves the slot empty.
void Load(std::unique_ptr<QTranslator>& slot, const QLocale& locale, const QString& name, const QString& dir) {
    // The old translator is withdrawn before the next line destroys it.
    if (slot) QCoreApplication::removeTranslator(slot.get());
    slot = std::make_unique<QTranslator>();
    // Loading and installing both have to succeed; otherwise the slot is emptied, which
    // InstallTranslations tests for.
    if (slot->load(locale, name, QStringLiteral("_"), dir) && QCoreApplication::installTranslator(slot.get())) return;
    slot.reset();
}

}  // namespace

void InstallTranslations(const QLocale& locale, const QString& catalogueDir) {
    Load(QtCatalogue(), locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    Load(OurCatalogue(), locale, QStringLiteral("langset"), catalogueDir);
    if (!OurCatalogue()) {
        SetComPortTranslator({});
        return;
    }
    // The message itself is the key in context EComPort, and translate returns it unchanged when
    // no catalogue has it.
    SetComPortTranslator([](const std::string& text) {
        return QCoreApplication::translate("EComPort", text.c_str()).toStdString();
    });
}

QString CatalogueDir() {
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
    if (QDir(beside).exists()) return beside;
    return QStringLiteral(LANGSET_CATALOGUE_DIR);
}

}  // namespace langset
