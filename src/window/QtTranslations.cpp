#include "window/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace ambrel {

bool InstallQtTranslations() {
    // The translator belongs to the application: a later application loads it afresh.
    static QPointer<QTranslator> installed;
    if (installed) return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_ru"), folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    // Dates and sizes in the file dialog follow the same language.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    installed = translator;
    return true;
}

}  // namespace ambrel
