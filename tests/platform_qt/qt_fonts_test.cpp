// The form library's font names are drawn with metric-compatible fonts, so the designed
// pixel sizes hold their texts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

#include "platform/qt/qt_fonts.h"

namespace zuv {
namespace {

TEST(FormFonts, FormFontNamesUseMetricCompatibleFonts) {
    const QStringList installed = QFontDatabase::families();
    if (!installed.contains("Liberation Sans") || !installed.contains("Liberation Serif") ||
        !installed.contains("Liberation Mono"))
        GTEST_SKIP() << "fonts-liberation is not installed";
    InstallFormFonts();
    const std::pair<const char*, const char*> cases[] = {
        {"MS Sans Serif", "Liberation Sans"}, {"ms sans serif", "Liberation Sans"},
        {"Microsoft Sans Serif", "Liberation Sans"}, {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"},
        {"Courier", "Liberation Mono"},
    };
    for (const auto& [name, family] : cases) {
        EXPECT_EQ(FormFontFamily(name).toStdString(), family) << name;
        EXPECT_EQ(QFontInfo(QFont(name, 8)).family().toStdString(), family) << name;
    }
    // A font that exists is drawn as itself; an unknown name is left to the system.
    EXPECT_EQ(FormFontFamily("Liberation Serif").toStdString(), "Liberation Serif");
    EXPECT_EQ(FormFontFamily("Nothing Like It").toStdString(), "Nothing Like It");

    // The form's default font is the application's.
    const QFont app = QApplication::font();
    EXPECT_EQ(app.family().toStdString(), "MS Sans Serif");
    EXPECT_EQ(app.pointSize(), 8);
    EXPECT_EQ(QFontInfo(app).family().toStdString(), "Liberation Sans");
    // Arial's metrics: "Protelefonováno:" at 8 points (11 pixels at 96 dpi) is 82 pixels wide,
    // where the wider fallback font needed 98.
    EXPECT_LE(QFontMetrics(app).horizontalAdvance(QStringLiteral("Protelefonováno:")), 84);
}

}  // namespace
}  // namespace zuv
