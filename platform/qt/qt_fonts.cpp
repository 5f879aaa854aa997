/*
 * Maps the form library's font names to families installed on this machine and registers them as
 * Qt substitutions. FormFontFamily keeps a name that is installed, otherwise tries that name's
 * substitutes in listed order; InstallFormFonts runs it for every table entry, then sets the
 * application font.
 */
#include "platform/qt/qt_fonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace zuv {

namespace {

struct FormFont {
    const char* name;
    const char* substitutes;  // by preference, comma-separated
};

// The sans-serif faces of the form library are drawn with Arial's metrics, the serif ones with
// Times New Roman's, the fixed ones with Courier New's.
constexpr const char* kSans = "Liberation Sans,Arimo";
constexpr const char* kSerif = "Liberation Serif,Tinos";
constexpr const char* kMono = "Liberation Mono,Cousine";

constexpr FormFont kFormFonts[] = {
    {"MS Sans Serif", kSans}, {"Microsoft Sans Serif", kSans}, {"MS Shell Dlg", kSans}, {"MS Shell Dlg 2", kSans},
    {"Arial", kSans},         {"Helvetica", kSans},            {"MS Serif", kSerif},    {"Times New Roman", kSerif},
    {"Times", kSerif},        {"Courier New", kMono},          {"Courier", kMono},
};

}  // namespace

QString FormFontFamily(const QString& name) {
    const QStringList installed = QFontDatabase::families();
    // An installed face of the requested name wins over the table, so a machine with the real font
    // keeps it.
    if (installed.contains(name, Qt::CaseInsensitive)) return name;
    for (const FormFont& f : kFormFonts) {
        if (name.compare(QString::fromUtf8(f.name), Qt::CaseInsensitive) != 0) continue;
        // The first installed substitute wins, so Liberation is preferred to its twin.
        for (const QString& s : QString::fromUtf8(f.substitutes).split(','))
            if (installed.contains(s, Qt::CaseInsensitive)) return s;
    }
    return name;
}

void InstallFormFonts() {
    for (const FormFont& f : kFormFonts) {
        const QString name = QString::fromUtf8(f.name);
        const QString family = FormFontFamily(name);
        // Only names that map elsewhere are registered; the rest stay with Qt's own fallback.
        if (family != name) QFont::insertSubstitution(name, family);
    }
    // Built after the substitutions so it resolves through them.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    QApplication::setFont(font);
}

}  // namespace zuv
