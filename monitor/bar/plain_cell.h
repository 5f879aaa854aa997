#pragma once
// Painting a plain grid cell the way the style paints it, laying its text out once: the style
// lays a cell's text out three times (to size it, to elide it and to draw it), and the bar
// repaints its elapsed times every second.
class QPainter;
class QStyleOptionViewItem;

namespace zuv {

// Paints the text of a cell whose option is filled in (initStyleOption) when the cell is plain:
// one line of text that fits, no icon, check box, selection, focus or background of its own.
// Returns false, having painted nothing, for any other cell.
bool PaintPlainCellText(QPainter& painter, const QStyleOptionViewItem& option);

}  // namespace zuv
