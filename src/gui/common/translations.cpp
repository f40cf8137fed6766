/*
 * Loads Qt's own German texts, if found, and makes German (Germany) the default locale.
 */
#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace qenta::ui {

void installGermanTranslations(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    // Set even when no translation was loaded, so default number and date formats are German
    // regardless.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

} // namespace qenta::ui
