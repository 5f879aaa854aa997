#pragma once
// The impulse strip: 100 × 3 pixels running from red at its left end to green at its right
// end. A display shows its left part in proportion to the seconds left in the impulse, so a
// fresh impulse shows the whole gradient and one about to end only its red end.
#include <QImage>

class QPainter;
class QRect;

namespace zuv {

constexpr int kImpulsStripWidth = 100;
constexpr int kImpulsStripHeight = 3;

QImage MakeImpulsStrip();

// Pixel columns of the strip shown for `secondsLeft` of `length`: round(left ÷ length × 100),
// kept within the strip; 0 when length is not above 0.
int ImpulsStripSourceWidth(int secondsLeft, int length);

// Draws those columns stretched into `dest` (nothing when either is empty).
void DrawImpulsStrip(QPainter& painter, const QImage& strip, const QRect& dest, int secondsLeft, int length);

}  // namespace zuv
