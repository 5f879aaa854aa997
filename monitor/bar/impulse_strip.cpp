/*
 * Builds the red-to-green strip image once, and draws the part of it matching the seconds left by
 * cropping columns from the left and stretching them into the caller's rectangle.
 */
#include "monitor/bar/impulse_strip.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace zuv {

QImage MakeImpulsStrip() {
    QImage strip(kImpulsStripWidth, kImpulsStripHeight, QImage::Format_RGB32);
    for (int x = 0; x < kImpulsStripWidth; ++x) {
        // Red through yellow to green, so the middle of an impulse reads as a warm colour.
        const double f = static_cast<double>(x) / (kImpulsStripWidth - 1);
        // Red stays full up to the middle and falls to 0 at the right end; green rises to 200 at
        // the middle and stays. So x = 0 gives (255, 0, 0), x = 49 gives (255, 198, 0) and x = 99
        // gives (0, 200, 0).
        const int red = static_cast<int>(std::lround(255 * std::min(1.0, 2 * (1 - f))));
        const int green = static_cast<int>(std::lround(200 * std::min(1.0, 2 * f)));
        for (int y = 0; y < kImpulsStripHeight; ++y) strip.setPixel(x, y, qRgb(red, green, 0));
    }
    return strip;
}

int ImpulsStripSourceWidth(int secondsLeft, int length) {
    if (length <= 0 || secondsLeft <= 0) return 0;
    // For example, 45 of 60 seconds gives 75 columns; more seconds left than the length is clamped
    // to 100.
    const long w = std::lround(static_cast<double>(secondsLeft) / length * kImpulsStripWidth);
    return static_cast<int>(std::clamp<long>(w, 0, kImpulsStripWidth));
}

void DrawImpulsStrip(QPainter& painter, const QImage& strip, const QRect& dest, int secondsLeft, int length) {
    const int source = ImpulsStripSourceWidth(secondsLeft, length);
    if (source <= 0 || dest.width() <= 0 || dest.height() <= 0 || strip.isNull()) return;
    painter.drawImage(dest, strip, QRect(0, 0, source, strip.height()));
}

}  // namespace zuv
