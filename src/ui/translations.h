#pragma once
// The translation facility: the serial component's messages and Qt's own texts
// (the dialogs' buttons) in the user's language, where a catalogue has them.
#include <QLocale>
#include <QString>

namespace langset {

// Loads Qt's catalogue and ours for locale (ours from catalogueDir) and hands
// the serial component's texts to them. Replaces what an earlier call loaded;
// a locale without catalogues leaves every text as it is.
void InstallTranslations(const QLocale& locale, const QString& catalogueDir);

// Where the program's own catalogues are: beside the program when it runs
// from its build folder, else where the package installs them.
QString CatalogueDir();

}  // namespace langset
