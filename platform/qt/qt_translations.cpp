#include "platform/qt/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zuv {

namespace {

// Qt's Czech catalogue calls Cancel "Zrušit"; the program's own boxes and the desktop it was
// designed for say "Storno". Asked before the catalogue, this keeps the two alike.
class TCzechButtonTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char*, const char* sourceText, const char*, int) const override {
        if (!sourceText) return {};
        const QLatin1String source(sourceText);
        if (source == QLatin1String("Cancel")) return QStringLiteral("Storno");
        if (source == QLatin1String("&Cancel")) return QStringLiteral("&Storno");
        return {};
    }
};

}  // namespace

void InstallQtTranslations() {
    auto* app = QCoreApplication::instance();
    if (!app) return;
    const QLocale czech(QLocale::Czech, QLocale::Czechia);
    // Sizes, dates and month names in Qt's dialogs and calendars as the Czech desktop writes them.
    QLocale::setDefault(czech);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* qtbase = new QTranslator(app);
    if (qtbase->load(czech, QStringLiteral("qtbase"), QStringLiteral("_"), folder))
        QCoreApplication::installTranslator(qtbase);
    else
        delete qtbase;
    // Installed last, asked first.
    QCoreApplication::installTranslator(new TCzechButtonTexts(app));
}

}  // namespace zuv
