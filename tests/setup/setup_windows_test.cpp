// The installer's windows: the background's bands darken from the top colour, and the install
// window shows its status, file and progress whole (set ZUV_SCREENSHOT_DIR to keep its picture).
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <cstdlib>

#include "setup/ui/setup_windows.h"
#include "setup/wizard/newfctrl.h"

using namespace zuv::setup;

TEST(SetupBackdrop, BandColoursDimTheTopColour) {
    struct Case {
        int32_t color;
        int factor;
        unsigned rgb;
    };
    const Case cases[] = {
        {0x800000, 255, 0x000080},          // class library colours are BGR: clNavy
        {0x800000, 4 * 63 ^ 255, 0x000001},  // the last band is nearly black
        {0x0000FF, 128, 0x800000},          // clRed at half
        {0x10FF20, 255 ^ 4, 0x1FFB0F},
        {static_cast<int32_t>(0x8000000F), 255, 0xC0C0C0},  // a system colour (button face)
    };
    for (const Case& c : cases) EXPECT_EQ(DimColor(BackdropRgb(c.color), c.factor), c.rgb) << std::hex << c.color;
}

TEST(SetupInstallWindow, ShowsStatusFileAndProgress) {
    TInstallForm form(nullptr);
    form.SetStatus("Vytvářím záznamy v registrech...");
    form.SetFilename("C:\\Program Files\\Zuv\\Nějaká dlouhá složka\\ještě delší podsložka\\Zuv.exe");
    form.SetGauge(int64_t{3} << 33, int64_t{1} << 35);  // sizes beyond 32 bits
    form.Begin();
    const auto labels = form.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    for (QLabel* l : labels)
        EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(l->text()), l->width()) << l->text().toStdString();
    // The file's path is shortened from the left to the label's width.
    const TNewPathLabel* path = form.findChild<TNewPathLabel*>();
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(path->ShownText().startsWith("C:\\...\\") || path->ShownText().startsWith("...\\"));
    EXPECT_TRUE(path->ShownText().endsWith("\\Zuv.exe"));
    EXPECT_LE(QFontMetrics(path->font()).horizontalAdvance(path->ShownText()), path->width());
    EXPECT_EQ(form.findChild<TNewGauge*>()->Values().Progress, 750);
    if (const char* dir = std::getenv("ZUV_SCREENSHOT_DIR")) form.grab().save(QString(dir) + "/setup-install.png");
    form.End();
}
