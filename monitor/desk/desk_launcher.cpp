// The main window's controls and commands: the launcher tree, the main menu, the tool bar
// with its drop-down entry menus, the status bar, the tree's menus, the tray menu, the menus
// generated per phonebook entry and the button that hides the window into the tray.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <numbers>
#include <functional>
#include <map>

#include "monitor/connections/entryops.h"
#include "monitor/desk/desk.h"
#include "monitor/desk/desk_windows.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"

namespace zuv {

namespace {

// Heading text of the node that holds the entry nodes. LauncherTree uses it as the first heading,
// and SelectedEntry, TreeView1Click, TreeView1DblClick and the rowsInserted journal compare node
// texts against it, so changing it here changes all of them together.
const char* const kConnectionsNode = "Připojení";

// Turns a UTF-8 literal into a QString; fromUtf8 keeps the accented letters of the Czech captions
// intact.
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }
// Converts to std::string so node texts can be compared with the UTF-8 literals and passed to
// FindByName; toStdString produces UTF-8, so the comparison is byte for byte.
std::string S(const QString& s) { return s.toStdString(); }

// ---- images ----------------------------------------------------------------------------
// Every picture is drawn here at start, 20 × 20 pixels on a transparent ground.

using Painter = std::function<void(QPainter&)>;

// Round joins and caps keep short strokes at 20-pixel scale from ending in sharp corners; the
// width is one pixel unless given.
QPen Outline(const QColor& c, double width = 1.0) {
    QPen pen(c, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// Draws a handset path centred on centre and turned by angle degrees. The path spans x from -7 to
// 7, so a centre at x 10 covers about pixels 3 to 17. The save and restore keep the translate and
// rotate from leaking into later drawing of the same picture.
void Handset(QPainter& p, const QColor& color, double angle, QPointF centre) {
    p.save();
    p.translate(centre);
    p.rotate(angle);
    QPainterPath path;
    path.moveTo(-7, -3);
    path.cubicTo(-7, -6, -4, -6, -3, -4);
    path.lineTo(-3, -2);
    path.cubicTo(-1, -1, 1, -1, 3, -2);
    path.lineTo(3, -4);
    path.cubicTo(4, -6, 7, -6, 7, -3);
    path.lineTo(7, -1);
    path.cubicTo(4, 3, -4, 3, -7, -1);
    path.closeSubpath();
    p.setPen(Outline(color.darker(160)));
    p.setBrush(color);
    p.drawPath(path);
    p.restore();
}

// A sheet with a grey outline, filled with the given paper colour or an off-white default.
void Page(QPainter& p, const QRectF& r, const QColor& paper = QColor(252, 252, 246)) {
    p.setPen(Outline(QColor(90, 90, 90)));
    p.setBrush(paper);
    p.drawRect(r);
}

// Draws count horizontal rules from x1 to x2, starting at y and stepping down. For example, y 6.5,
// count 4 and step 3 put rules at 6.5, 9.5, 12.5 and 15.5.
void Lines(QPainter& p, double x1, double x2, double y, int count, double step) {
    p.setPen(Outline(QColor(110, 120, 150)));
    for (int i = 0; i < count; ++i) p.drawLine(QPointF(x1, y + i * step), QPointF(x2, y + i * step));
}

// Builds a toothed ring from 16 short arcs joined by straight flanks. Even segments lie at the
// outer radius and odd ones 2.2 lower, which gives 8 teeth separated by 8 valleys. With outer 8,
// the valleys sit at radius 5.8.
void Gear(QPainter& p, const QColor& color, QPointF c, double outer, double inner) {
    QPainterPath path;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        // Segment centres are pi/8 (22.5 degrees) apart, and each segment spans pi/20 (9 degrees)
        // either side of its centre. So segment 0 runs from -9 to 9 degrees, and segment 1 from
        // 13.5 to 31.5 degrees.
        const double a1 = (i * std::numbers::pi) / teeth - std::numbers::pi / (teeth * 2.5);
        const double a2 = (i * std::numbers::pi) / teeth + std::numbers::pi / (teeth * 2.5);
        const double r = (i % 2 == 0) ? outer : outer - 2.2;
        const QPointF p1(c.x() + r * std::cos(a1), c.y() + r * std::sin(a1));
        const QPointF p2(c.x() + r * std::cos(a2), c.y() + r * std::sin(a2));
        // The first point opens the subpath; every later point is joined to the previous segment's
        // end, which draws the flank.
        if (i == 0) path.moveTo(p1);
        else path.lineTo(p1);
        path.lineTo(p2);
    }
    path.closeSubpath();
    // The added circle plus the odd-even fill rule leaves the area inside both shapes unfilled,
    // which punches the axle hole of radius inner.
    path.addEllipse(c, inner, inner);
    path.setFillRule(Qt::OddEvenFill);
    p.setPen(Outline(color.darker(170)));
    p.setBrush(color);
    p.drawPath(path);
}

// A white box with a 3.5-pixel strip in the title colour along its top edge.
void Window(QPainter& p, const QRectF& r, const QColor& title) {
    p.setPen(Outline(QColor(60, 60, 60)));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setBrush(title);
    p.drawRect(QRectF(r.left(), r.top(), r.width(), 3.5));
}

// Bold text centred in r. It changes the painter's font and pen, and these stay set for any
// drawing that follows in the same picture.
void Letter(QPainter& p, const QRectF& r, const QString& text, const QColor& color, int pixelSize) {
    QFont f = p.font();
    f.setPixelSize(pixelSize);
    f.setBold(true);
    p.setFont(f);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, text);
}

// A plus or minus in a box: expand and collapse.
void Sign(QPainter& p, bool plus) {
    // The box spans 3.5 to 16.5. Half-pixel edges with a one-pixel pen land on pixel centres, so
    // the lines stay sharp.
    p.setPen(Outline(QColor(70, 70, 90)));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 3.5, 13, 13));
    p.setPen(Outline(QColor(30, 60, 150), 2));
    p.drawLine(QPointF(6.5, 10), QPointF(13.5, 10));
    if (plus) p.drawLine(QPointF(10, 6.5), QPointF(10, 13.5));
}

// Maps picture names to painters, built once on the first call as a function-local static.
// DrawImage looks pictures up by the names listed in kTreeImages and kToolImages.
const std::map<std::string, Painter>& Pictures() {
    static const std::map<std::string, Painter> pictures = {
        // Tree.
        {"PRIPOJENI",
         [](QPainter& p) {  // a globe reached by a telephone line
             // A filled disc, a narrower ellipse as a meridian and a horizontal equator; the
             // thicker dark stroke at the bottom left is the line.
             p.setPen(Outline(QColor(20, 70, 140)));
             p.setBrush(QColor(90, 160, 230));
             p.drawEllipse(QPointF(11, 9), 7.5, 7.5);
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(11, 9), 3.2, 7.5);
             p.drawLine(QPointF(3.5, 9), QPointF(18.5, 9));
             p.setPen(Outline(QColor(40, 40, 40), 1.4));
             p.drawLine(QPointF(1.5, 18.5), QPointF(6, 14.5));
         }},
        {"SEZNAM",
         [](QPainter& p) {  // a notebook
             Page(p, QRectF(4.5, 2.5, 12, 15), QColor(255, 244, 190));
             // The red stroke along the left edge is the notebook's binding.
             p.setPen(Outline(QColor(150, 40, 40), 1.6));
             p.drawLine(QPointF(4.5, 3), QPointF(4.5, 17));
             Lines(p, 7, 14.5, 6.5, 4, 3);
         }},
        {"VYTOCIT",
         [](QPainter& p) {  // a telephone with its keypad
             p.setPen(Outline(QColor(40, 40, 40)));
             p.setBrush(QColor(70, 150, 90));
             p.drawRoundedRect(QRectF(3.5, 8.5, 13, 9), 2, 2);
             Handset(p, QColor(70, 150, 90), 0, QPointF(10, 7));
             p.setPen(Qt::NoPen);
             p.setBrush(Qt::white);
             // Six white keys in two rows of three, spaced 2.8 pixels apart, starting at (6.5,
             // 11).
             for (int r = 0; r < 2; ++r)
                 for (int c = 0; c < 3; ++c) p.drawRect(QRectF(6.5 + c * 2.8, 11 + r * 2.8, 1.6, 1.6));
         }},
        {"TELSEZNAM",
         [](QPainter& p) {  // a telephone book
             p.setPen(Outline(QColor(70, 40, 20)));
             p.setBrush(QColor(150, 90, 40));
             p.drawRoundedRect(QRectF(3.5, 2.5, 13, 15), 1.5, 1.5);
             Handset(p, QColor(250, 230, 160), -20, QPointF(10, 11));
         }},
        {"ZAZNAMY",
         [](QPainter& p) {  // stacked records
             p.setPen(Outline(QColor(120, 80, 10)));
             // Drawn from the bottom up: i 2 sits at y 12.5 and is lightened to 116 per cent,
             // while i 0 sits at y 4.5 in the base colour. The ellipse drawn last caps the top
             // record.
             for (int i = 2; i >= 0; --i) {
                 p.setBrush(QColor(235, 180, 60).lighter(100 + i * 8));
                 p.drawRect(QRectF(3.5, 4.5 + i * 4, 13, 4));
             }
             p.setBrush(QColor(250, 220, 120));
             p.drawEllipse(QPointF(10, 4.5), 6.5, 2);
         }},
        {"PREHLED",
         [](QPainter& p) {  // a bar chart
             p.setPen(Outline(QColor(60, 60, 60)));
             p.drawLine(QPointF(2.5, 17.5), QPointF(17.5, 17.5));
             const QColor colors[] = {QColor(220, 80, 60), QColor(240, 180, 40), QColor(60, 140, 210)};
             const double heights[] = {7, 12, 9};
             // Bars stand on the 17.5 baseline at x 4, 8.5 and 13 with heights 7, 12 and 9, so
             // they reach y 10.5, 5.5 and 8.5.
             for (int i = 0; i < 3; ++i) {
                 p.setBrush(colors[i]);
                 p.drawRect(QRectF(4 + i * 4.5, 17.5 - heights[i], 3.5, heights[i]));
             }
         }},
        {"EXPORT",
         [](QPainter& p) {  // a sheet and an arrow leaving it
             Page(p, QRectF(2.5, 2.5, 10, 14));
             Lines(p, 4.5, 10.5, 6, 3, 3);
             p.setPen(Outline(QColor(20, 110, 40), 2.2));
             p.drawLine(QPointF(9, 13), QPointF(17, 13));
             p.drawLine(QPointF(14, 10), QPointF(17.2, 13));
             p.drawLine(QPointF(14, 16), QPointF(17.2, 13));
         }},
        {"ARCHIV",
         [](QPainter& p) {  // an archive box
             p.setPen(Outline(QColor(90, 60, 30)));
             p.setBrush(QColor(200, 160, 110));
             p.drawRect(QRectF(3.5, 7.5, 13, 9.5));
             p.setBrush(QColor(170, 125, 80));
             p.drawRect(QRectF(2.5, 4.5, 15, 3));
             p.setBrush(QColor(240, 230, 210));
             p.drawRect(QRectF(7.5, 10, 5, 2.5));
         }},
        {"TARIFY",
         [](QPainter& p) {  // a coin
             p.setPen(Outline(QColor(140, 100, 0)));
             p.setBrush(QColor(245, 200, 50));
             p.drawEllipse(QPointF(10, 10), 8, 8);
             // Letter leaves the painter's font set to 8-pixel bold, which has no effect here
             // because nothing is drawn after it.
             Letter(p, QRectF(0, 0, 20, 20), "Kč", QColor(110, 70, 0), 8);
         }},
        {"MOZNOSTI", [](QPainter& p) { Gear(p, QColor(150, 150, 160), QPointF(10, 10), 8, 2.8); }},
        {"APLIKACE", [](QPainter& p) { Window(p, QRectF(2.5, 3.5, 15, 13), QColor(40, 90, 180)); }},
        {"FORMULARE",
         [](QPainter& p) {
             Window(p, QRectF(2.5, 2.5, 11, 9), QColor(120, 120, 120));
             Window(p, QRectF(6.5, 7.5, 11, 10), QColor(40, 130, 70));
         }},
        {"UDALOSTI",
         [](QPainter& p) {  // a bell
             QPainterPath bell;
             bell.moveTo(4, 15);
             bell.cubicTo(6, 13, 5, 4, 10, 3.5);
             bell.cubicTo(15, 4, 14, 13, 16, 15);
             bell.closeSubpath();
             p.setPen(Outline(QColor(140, 100, 0)));
             p.setBrush(QColor(250, 200, 40));
             p.drawPath(bell);
             p.drawEllipse(QPointF(10, 16.3), 1.6, 1.6);
         }},
        {"TELEFON",
         [](QPainter& p) {  // a desk telephone
             p.setPen(Outline(QColor(30, 30, 30)));
             p.setBrush(QColor(60, 60, 70));
             QPainterPath body;
             body.moveTo(4, 17.5);
             body.lineTo(6, 10);
             body.lineTo(14, 10);
             body.lineTo(16, 17.5);
             body.closeSubpath();
             p.drawPath(body);
             Handset(p, QColor(60, 60, 70), 0, QPointF(10, 8));
             p.setBrush(Qt::white);
             p.drawEllipse(QPointF(10, 14), 2, 2);
         }},
        {"UZIVATEL",
         [](QPainter& p) {  // a person
             p.setPen(Outline(QColor(60, 40, 20)));
             p.setBrush(QColor(240, 200, 160));
             p.drawEllipse(QPointF(10, 6.5), 3.5, 3.5);
             p.setBrush(QColor(60, 110, 190));
             // Angles are in sixteenths of a degree. 0 to 180×16 is the upper half of a 13×12
             // ellipse starting at y 11, which forms the shoulders.
             p.drawChord(QRectF(3.5, 11, 13, 12), 0, 180 * 16);
         }},
        {"INFORMACE",
         [](QPainter& p) {
             p.setPen(Outline(QColor(20, 60, 140)));
             p.setBrush(QColor(50, 120, 220));
             p.drawEllipse(QPointF(10, 10), 8, 8);
             Letter(p, QRectF(0, 0.5, 20, 20), "i", Qt::white, 12);
         }},
        {"PODPORA",
         [](QPainter& p) {  // a lifebuoy
             p.setPen(Qt::NoPen);
             for (int i = 0; i < 4; ++i) {
                 p.setBrush(i % 2 ? QColor(230, 50, 40) : QColor(250, 250, 250));
                 // Four quarter pies starting at 45, 135, 225 and 315 degrees, alternating white
                 // for even i and red for odd i.
                 p.drawPie(QRectF(2, 2, 16, 16), (45 + i * 90) * 16, 90 * 16);
             }
             p.setBrush(Qt::NoBrush);
             p.setPen(Outline(QColor(120, 30, 20)));
             p.drawEllipse(QPointF(10, 10), 8, 8);
             p.setBrush(QColor(255, 255, 255, 0));
             // Clear mode erases every pixel inside radius 3.6 to full transparency, whatever the
             // brush. SourceOver is then restored and the same circle drawn again with the fully
             // transparent brush, so only the pen draws the hole's rim.
             p.setCompositionMode(QPainter::CompositionMode_Clear);
             p.drawEllipse(QPointF(10, 10), 3.6, 3.6);
             p.setCompositionMode(QPainter::CompositionMode_SourceOver);
             p.drawEllipse(QPointF(10, 10), 3.6, 3.6);
         }},
        {"POSTA",
         [](QPainter& p) {  // an envelope
             p.setPen(Outline(QColor(110, 90, 40)));
             p.setBrush(QColor(250, 240, 200));
             p.drawRect(QRectF(2.5, 5.5, 15, 10));
             p.drawLine(QPointF(2.5, 5.5), QPointF(10, 11.5));
             p.drawLine(QPointF(17.5, 5.5), QPointF(10, 11.5));
         }},
        // Tool bar.
        {"PRIPOJIT",
         [](QPainter& p) {
             // A green handset with an arrow pointing up. ODPOJIT mirrors it with a red handset
             // turned 180 degrees and an arrow pointing down.
             Handset(p, QColor(40, 160, 70), 0, QPointF(10, 12));
             p.setPen(Outline(QColor(20, 110, 40), 1.8));
             p.drawLine(QPointF(10, 8), QPointF(10, 2.5));
             p.drawLine(QPointF(7.5, 5), QPointF(10, 2.5));
             p.drawLine(QPointF(12.5, 5), QPointF(10, 2.5));
         }},
        {"ODPOJIT",
         [](QPainter& p) {
             Handset(p, QColor(210, 50, 40), 180, QPointF(10, 8));
             p.setPen(Outline(QColor(150, 20, 20), 1.8));
             p.drawLine(QPointF(10, 11), QPointF(10, 17.5));
             p.drawLine(QPointF(7.5, 15), QPointF(10, 17.5));
             p.drawLine(QPointF(12.5, 15), QPointF(10, 17.5));
         }},
        {"ROZBALIT", [](QPainter& p) { Sign(p, true); }},
        {"SBALIT", [](QPainter& p) { Sign(p, false); }},
        {"NAPOVEDA",
         [](QPainter& p) {
             p.setPen(Outline(QColor(20, 60, 140)));
             p.setBrush(QColor(250, 220, 60));
             p.drawEllipse(QPointF(10, 10), 8, 8);
             Letter(p, QRectF(0, 0.5, 20, 20), "?", QColor(20, 60, 140), 13);
         }},
    };
    return pictures;
}

// Each call paints a new 20×20 pixmap. It is filled transparent first because a fresh QPixmap's
// pixels are undefined. p.end() finishes painting before the pixmap is wrapped in an icon. An
// unknown name yields a fully transparent icon rather than a null one.
QIcon DrawImage(const std::string& name) {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (auto it = Pictures().find(name); it != Pictures().end()) it->second(p);
    p.end();
    return QIcon(pm);
}

// The position in this array is the image number used by TreeNode.image and ImageOf(g_imageList1,
// …). For example, index 9 is "MOZNOSTI", the gear used by both "Možnosti" and "Nastavení".
// Reordering it changes which picture each node gets.
const char* const kTreeImages[] = {"PRIPOJENI", "SEZNAM",   "VYTOCIT",   "TELSEZNAM", "ZAZNAMY",  "PREHLED",
                                   "EXPORT",    "ARCHIV",   "TARIFY",    "MOZNOSTI",  "APLIKACE", "FORMULARE",
                                   "UDALOSTI",  "TELEFON",  "UZIVATEL",  "INFORMACE", "PODPORA",  "POSTA"};
// Indices 0 to 4 go to ToolButton1, 2, 3, 4 and 6 in LoadBmps.
const char* const kToolImages[] = {"PRIPOJIT", "ODPOJIT", "ROZBALIT", "SBALIT", "NAPOVEDA"};

// Filled only by LoadBmps: list 1 from kTreeImages and list 2 from kToolImages, in the same order.
std::vector<QIcon> g_imageList1;
std::vector<QIcon> g_imageList2;

// Bounds-checked lookup. A negative or too-large index, or a list still empty before LoadBmps,
// returns a null QIcon instead of reading out of range.
QIcon ImageOf(const std::vector<QIcon>& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)] : QIcon();
}

// The launcher tree as designed: heading, its image, its nodes with their images.
struct TreeNode {
    const char* text;
    // An index into kTreeImages, and so into g_imageList1.
    int image;
};
struct TreeHeading {
    TreeNode node;
    std::vector<TreeNode> children;
};
// Seven headings in display order. BuildControls creates the tree items from this list, and
// LoadBmps pairs top-level item i with entry i, so both depend on this order. "Připojení" has no
// designed children; its entry nodes are added at run time.
const std::vector<TreeHeading>& LauncherTree() {
    static const std::vector<TreeHeading> tree = {
        {{kConnectionsNode, 0}, {}},
        {{"Seznam", 1}, {{"Vytočit", 2}, {"Telefonní seznam", 3}}},
        {{"Záznamy", 4}, {{"Přehled", 5}, {"Export", 6}, {"Archiv", 7}}},
        {{"Tarify", 8}, {}},
        {{"Možnosti", 9}, {{"Aplikace", 10}, {"Formuláře", 11}, {"Události", 12}, {"Telefon", 13}}},
        {{"Uživatel", 14}, {{"Informace", 15}, {"Podpora", 16}}},
        {{"Pošta", 17}, {{"Zprávy", 17}, {"Nastavení", 9}}},
    };
    return tree;
}

// Counts ancestors: a heading is 0 and its child is 1. An entry node under "Připojení" is
// therefore level 1.
int Level(const QTreeWidgetItem* node) {
    int level = 0;
    for (const QTreeWidgetItem* p = node->parent(); p; p = p->parent()) ++level;
    return level;
}

// The tree: a right press does not move the selection, so the popup menu acts on the node
// the last left click chose.
class TLauncherTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // A right press is accepted and not passed on, so QTreeWidget never moves the current item.
    // The menu TreeView1Click chose on the last left click stays in TreePopupMenu.
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton) {
            event->accept();
            return;
        }
        QTreeWidget::mousePressEvent(event);
    }
};

// The hide button: drawn pressed while HideButtonDown; a press and a release on it hide the
// window, a press dragged off it and released elsewhere does nothing.
class THideButton : public QWidget {
public:
    // A fixed 22×22 size. Mouse tracking delivers moves even with no button held, so WMNCMouseMove
    // also hears about plain hovering.
    THideButton(TDesk* desk, QWidget* parent) : QWidget(parent), desk_(desk) {
        setObjectName("HideButton");
        setFixedSize(22, 22);
        setToolTip(Q("Skrýt do oznamovací oblasti (F12)"));
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QStyleOptionToolButton option;
        option.initFrom(this);
        option.state |= QStyle::State_AutoRaise | QStyle::State_Raised;
        // The pressed state comes from TDesk's HideButtonDown. This widget only reads it and
        // repaints whenever TDesk calls update().
        if (desk_->HideButtonDown) option.state |= QStyle::State_Sunken | QStyle::State_On;
        style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &p, this);
        // The minimise glyph, one pixel lower while pressed.
        const int shift = desk_->HideButtonDown ? 1 : 0;
        p.setPen(QPen(palette().color(QPalette::ButtonText), 2));
        // A 2-pixel bar from x 6 to 15 at y 15, drawn at 7 to 16 and y 16 while pressed.
        p.drawLine(QPoint(6 + shift, 15 + shift), QPoint(15 + shift, 15 + shift));
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Global positions are passed because IsOverHideButton hit-tests in screen coordinates.
        // Accepting the event stops the press from reaching the tool bar.
        if (event->button() == Qt::LeftButton) desk_->WMNCLButtonDown(event->globalPosition().toPoint());
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // After a left press Qt keeps sending moves to this widget even outside it. Dragging off
        // therefore reports outside positions, which clear the pressed look, and dragging back
        // re-presses it while armed.
        desk_->WMNCMouseMove(event->globalPosition().toPoint(), (event->buttons() & Qt::LeftButton) != 0);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The release position is not needed: WMNCLButtonUp decides from HideButtonDown alone,
        // which the moves keep current.
        if (event->button() == Qt::LeftButton) desk_->WMNCLButtonUp();
    }
    // Leaving reports a point far outside the button with no button held, so the pressed look is
    // cleared.
    void leaveEvent(QEvent*) override { desk_->WMNCMouseMove(QPoint(-100000, -100000), false); }

private:
    TDesk* desk_;
};

// Names the action so it can be found with findChild. A null handler leaves it unconnected, for
// callers such as ConnectToggle that connect it themselves. Tying the connection to context drops
// it when context is destroyed.
QAction* AddItem(QMenu* menu, const char* name, const char* caption, QObject* context, std::function<void()> handler) {
    QAction* a = menu->addAction(Q(caption));
    a->setObjectName(name);
    if (handler) QObject::connect(a, &QAction::triggered, context, std::move(handler));
    return a;
}

// Separators are named too, like the items around them.
QAction* AddSeparator(QMenu* menu, const char* name) {
    QAction* a = menu->addSeparator();
    a->setObjectName(name);
    return a;
}

// A check-mark toggle: the handler decides the mark, so the action's own toggle is undone.
void ConnectToggle(QAction* a, QObject* context, std::function<void()> handler) {
    a->setCheckable(true);
    QObject::connect(a, &QAction::triggered, context, [a, handler = std::move(handler)] {
        a->toggle();
        handler();
    });
}

}  // namespace

// ---- images ------------------------------------------------------------------------------

void TDesk::LoadBmps() {
    // Cleared first so a second call does not append duplicates and shift every index.
    g_imageList1.clear();
    g_imageList2.clear();
    for (const char* name : kTreeImages) g_imageList1.push_back(DrawImage(name));
    for (const char* name : kToolImages) g_imageList2.push_back(DrawImage(name));
    // Give the designed controls their pictures.
    if (TreeView1) {
        const auto& tree = LauncherTree();
        for (int i = 0; i < TreeView1->topLevelItemCount() && i < static_cast<int>(tree.size()); ++i) {
            QTreeWidgetItem* top = TreeView1->topLevelItem(i);
            const TreeHeading& heading = tree[static_cast<size_t>(i)];
            top->setIcon(0, ImageOf(g_imageList1, heading.node.image));
            // The entry nodes under "Připojení" are not in the design, so every child present at
            // this moment gets image 0, the globe.
            if (i == 0) {
                for (int c = 0; c < top->childCount(); ++c) top->child(c)->setIcon(0, ImageOf(g_imageList1, 0));
                continue;
            }
            // Designed children are matched by position with the design list.
            for (int c = 0; c < top->childCount() && c < static_cast<int>(heading.children.size()); ++c)
                top->child(c)->setIcon(0, ImageOf(g_imageList1, heading.children[static_cast<size_t>(c)].image));
        }
    }
    if (ToolBar1) {
        // ToolButton1 and 2 are QToolButton widgets added directly. ToolButton3, 4 and 6 are
        // actions whose generated buttons carry the same name, so both lookups can hit and set the
        // same picture. The ToolButton5 gap gets none.
        const char* const buttons[] = {"ToolButton1", "ToolButton2", "ToolButton3", "ToolButton4", "ToolButton6"};
        const int images[] = {0, 1, 2, 3, 4};
        for (int i = 0; i < 5; ++i) {
            if (auto* b = ToolBar1->findChild<QToolButton*>(buttons[i])) b->setIcon(ImageOf(g_imageList2, images[i]));
            if (auto* a = ToolBar1->findChild<QAction*>(buttons[i])) a->setIcon(ImageOf(g_imageList2, images[i]));
        }
    }
}

// ---- building the controls ------------------------------------------------------------------

void TDesk::BuildControls() {
    // Makes sure the main window is not flagged as a tool window.
    setWindowFlag(Qt::Tool, false);
    resize(260, 360);
    // The dial notifier lets the program's window messages run while the service dials; the
    // hourglass of the entry operations is the application's override cursor.
    SetRasDialMessagePump([] { QCoreApplication::processEvents(); });
    SetPlatformEventHook("CURSOR", [](const std::vector<std::string>& fields) {
        // A first field of "wait" pushes the wait cursor. Any other value, or no fields, pops one
        // override cursor if any is set. Qt stacks override cursors, so "wait", "wait", "done"
        // still leaves the wait cursor showing.
        if (!fields.empty() && fields[0] == "wait") QApplication::setOverrideCursor(Qt::WaitCursor);
        else if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    });

    // Tree.
    TreeView1 = new TLauncherTree(this);
    TreeView1->setObjectName("TreeView1");
    TreeView1->setHeaderHidden(true);
    // The indent and icon size fit the 20-pixel pictures.
    TreeView1->setIndentation(23);
    TreeView1->setIconSize(QSize(20, 20));
    // No inline editing; renaming goes through Prejmenovat1Click.
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Makes right clicks emit customContextMenuRequested, which the connection below turns into
    // TreePopupMenu.
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    setCentralWidget(TreeView1);
    // Items are created in LauncherTree order, which LoadBmps relies on.
    for (const TreeHeading& heading : LauncherTree()) {
        auto* top = new QTreeWidgetItem(TreeView1, QStringList(Q(heading.node.text)));
        for (const TreeNode& child : heading.children) new QTreeWidgetItem(top, QStringList(Q(child.text)));
    }
    // The launcher opens with every heading unfolded, so each window is one double click away.
    TreeView1->expandAll();
    // Every entry node added under "Připojení" is journalled, so a headless run shows the tree.
    connect(TreeView1->model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                // Only rows inserted directly under the node ConnectionsNode returns are
                // journalled. first and last are inclusive row numbers, and the childCount bound
                // keeps child(i) valid. Each record holds the heading text and the new node's
                // text.
                QTreeWidgetItem* node = ConnectionsNode();
                if (!node || TreeView1->itemFromIndex(parent) != node) return;
                for (int i = first; i <= last && i < node->childCount(); ++i)
                    Journal().write("TREE", {kConnectionsNode, S(node->child(i)->text(0))});
            });
    // The signal's item argument is ignored; TreeView1Click reads currentItem, which the left
    // press has already set.
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { TreeView1DblClick(); });
    connect(TreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A null TreePopupMenu (after a click on a node with no menu) shows nothing. pos is in
        // viewport coordinates, so it is mapped through the viewport.
        if (TreePopupMenu) TreePopupMenu->popup(TreeView1->viewport()->mapToGlobal(pos));
    });

    // Tree menus.
    PMEntry = new QMenu(this);
    PMEntry->setObjectName("PMEntry");
    // Vytocit1 and Zavesit1 are kept so that PMEntryPopup can enable one of them each time the
    // menu opens.
    Vytocit1 = AddItem(PMEntry, "Vytocit1", "Připojit", this, [this] { Vytocit1Click(); });
    Zavesit1 = AddItem(PMEntry, "Zavesit1", "Odpojit", this, [this] { Zavesit1Click(); });
    AddSeparator(PMEntry, "N5");
    AddItem(PMEntry, "Prejmenovat1", "Přejmenovat", this, [this] { Prejmenovat1Click(); });
    AddItem(PMEntry, "Smazat1", "Smazat", this, [this] { Smazat1Click(); });
    AddItem(PMEntry, "Vlastnosti2", "Vlastnosti", this, [this] { Vlastnosti2Click(); });
    connect(PMEntry, &QMenu::aboutToShow, this, [this] { PMEntryPopup(); });
    PMEntries = new QMenu(this);
    PMEntries->setObjectName("PMEntries");
    AddItem(PMEntries, "PridatPripojeni1", "Přidat nové připojení", this, [this] { PridatPripojeni1Click(); });
    // Until the first left click, right clicks show the add-connection menu.
    TreePopupMenu = PMEntries;

    // Tool bar with the drop-down entry menus.
    ToolBar1 = addToolBar("ToolBar1");
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(20, 20));
    // PMRing and PMHang start empty and are refilled every time they open.
    PMRing = new QMenu(this);
    PMRing->setObjectName("PMRing");
    connect(PMRing, &QMenu::aboutToShow, this, [this] { PMRingPopup(); });
    PMHang = new QMenu(this);
    PMHang->setObjectName("PMHang");
    connect(PMHang, &QMenu::aboutToShow, this, [this] { PMHangPopup(); });
    auto addDropDown = [this](const char* name, const char* hint, QMenu* menu) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(name);
        b->setToolTip(Q(hint));
        b->setMenu(menu);
        b->setPopupMode(QToolButton::MenuButtonPopup);  // the face itself does nothing
        // 27 pixels like the plain buttons, plus 12 for the drop-down arrow part.
        b->setFixedSize(QSize(27 + 12, 26));
        ToolBar1->addWidget(b);
    };
    addDropDown("ToolButton1", "Připojit", PMRing);
    addDropDown("ToolButton2", "Odpojit", PMHang);
    auto addButton = [this](const char* name, const char* hint, std::function<void()> handler) {
        QAction* a = ToolBar1->addAction(Q(hint));
        a->setObjectName(name);
        a->setToolTip(Q(hint));
        connect(a, &QAction::triggered, this, std::move(handler));
        // widgetForAction returns the button the tool bar made for the action. Naming it too lets
        // LoadBmps find it as a QToolButton.
        if (auto* b = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(a))) {
            b->setObjectName(name);
            b->setFixedSize(27, 26);
        }
    };
    addButton("ToolButton3", "Rozbalit vše", [this] { mExpandClick(); });
    addButton("ToolButton4", "Sbalit vše", [this] { mCollapseClick(); });
    // An 8-pixel gap that sets the help button apart from the others.
    auto* gap = new QWidget(ToolBar1);
    gap->setObjectName("ToolButton5");
    gap->setFixedWidth(8);
    ToolBar1->addWidget(gap);
    addButton("ToolButton6", "Nápověda", [this] { mContentsClick(); });
    // The expanding spacer pushes HideButton to the right end.
    auto* stretch = new QWidget(ToolBar1);
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar1->addWidget(stretch);
    // The button is given this window so it can read and change the shared HideButton state. Since
    // it lives in ToolBar1, hiding the tool bar hides it too, and IsOverHideButton then returns
    // false.
    HideButton = new THideButton(this, ToolBar1);
    ToolBar1->addWidget(HideButton);

    // Status bar: one simple panel.
    StatusBar1 = statusBar();
    StatusBar1->setObjectName("StatusBar1");

    // Main menu.
    MainMenu1 = menuBar();
    MainMenu1->setObjectName("MainMenu1");
    mFile = MainMenu1->addMenu(Q("&Soubor"));
    mFile->setObjectName("mFile");
    // Every opening of Soubor lets WMMenuSelect decide whether the Připojení submenu needs
    // rebuilding.
    connect(mFile, &QMenu::aboutToShow, this, [this] { WMMenuSelect(mFile); });
    // Starts empty. With zero entries it stays empty, because 0 items equals a count of 0.
    Pipojen1 = mFile->addMenu(Q("&Připojení"));
    Pipojen1->setObjectName("Pipojen1");
    AddItem(mFile, "Vytoit1", "&Vytočit", this, [this] { Vytoit1Click(); });
    AddItem(mFile, "Seznam1", "Telefonní &seznam", this, [this] { Seznam1Click(); });
    AddItem(mFile, "N6", "&Tarify", this, [this] { N6Click(); });
    AddItem(mFile, "Zpravy1", "&Zprávy", this, [this] { Zpravy1Click(); });
    AddSeparator(mFile, "mRestore");
    AddItem(mFile, "Nastavittisk1", "&Nastavení tisku", this, [this] { Nastavittisk1Click(); });
    AddItem(mFile, "mInfo", "&Informace", this, [this] { mInfoClick(); });
    AddSeparator(mFile, "N2");
    AddItem(mFile, "mDone", "&Konec", this, [this] { mDoneClick(); });

    QMenu* nastroje = MainMenu1->addMenu(Q("Úpr&avy"));
    nastroje->setObjectName("Nastroje1");
    AddItem(nastroje, "Pehled1", "&Přehled", this, [this] { Pehled1Click(); });
    AddItem(nastroje, "Export1", "&Export", this, [this] { Export1Click(); });
    AddItem(nastroje, "Archiv1", "&Archiv", this, [this] { Archiv1Click(); });
    AddSeparator(nastroje, "N8");
    AddItem(nastroje, "Repair1", "&Oprava dat", this, [this] { Repair1Click(); });

    QMenu* mEdit = MainMenu1->addMenu(Q("&Zobrazit"));
    mEdit->setObjectName("mEdit");
    // Created without a handler; ConnectToggle connects these three below.
    mMenuBar = AddItem(mEdit, "mMenuBar", "&Hlavní nabídka", this, nullptr);
    mToolBar = AddItem(mEdit, "mToolBar", "&Panel nástrojů", this, nullptr);
    mStatusBar = AddItem(mEdit, "mStatusBar", "&Stavový řádek", this, nullptr);
    ConnectToggle(mMenuBar, this, [this] { mMenuBarClick(); });
    ConnectToggle(mToolBar, this, [this] { mToolBarClick(); });
    ConnectToggle(mStatusBar, this, [this] { mStatusBarClick(); });
    // All three start checked to match the visible bars. setChecked does not emit triggered, so no
    // handler runs here.
    for (QAction* a : {mMenuBar, mToolBar, mStatusBar}) a->setChecked(true);
    QAction* hide = AddItem(mEdit, "Schovat1", "S&krýt", this, [this] { Schovat1Click(); });
    hide->setShortcut(QKeySequence(Qt::Key_F12));
    AddSeparator(mEdit, "N3");
    AddItem(mEdit, "mExpand", "R&ozbalit vše", this, [this] { mExpandClick(); });
    AddItem(mEdit, "mCollapse", "S&balit vše", this, [this] { mCollapseClick(); });
    AddSeparator(mEdit, "N1");
    AddItem(mEdit, "mOptions", "&Možnosti", this, [this] { mOptionsClick(); });
    AddItem(mEdit, "mSetMail", "&Nastavení pošty", this, [this] { mSetMailClick(); });

    QMenu* mHelp = MainMenu1->addMenu(Q("Nápo&věda"));
    mHelp->setObjectName("mHelp");
    AddItem(mHelp, "mContents", "&Obsah", this, [this] { mContentsClick(); });
    AddItem(mHelp, "mIndex", "&Rejstřík", this, [this] { mIndexClick(); });
    AddItem(mHelp, "mSupport", "&Podpora", this, [this] { mSupportClick(); });
    AddSeparator(mHelp, "N4");
    AddItem(mHelp, "mAbout", "&O aplikaci", this, [this] { mAboutClick(); });

    // Tray menu.
    PMIcon = new QMenu(this);
    PMIcon->setObjectName("PMIcon");
    QAction* open = AddItem(PMIcon, "Otevri1", "&Obnovit", this, [this] { Otevri1Click(); });
    // Marks Obnovit as the menu's default action.
    PMIcon->setDefaultAction(open);
    QMenu* modes = PMIcon->addMenu(Q("Připojení"));
    modes->setObjectName("Pipojen2");
    Typ11 = AddItem(modes, "Typ11", "Typ 1", this, nullptr);
    Typ21 = AddItem(modes, "Typ21", "Typ 2", this, nullptr);
    Typ31 = AddItem(modes, "Typ31", "Typ 3", this, nullptr);
    // The display-mode handlers toggle the marks themselves.
    ConnectToggle(Typ11, this, [this] { Typ11Click(); });
    ConnectToggle(Typ21, this, [this] { Typ21Click(); });
    ConnectToggle(Typ31, this, [this] { Typ31Click(); });
    // Only Typ11 starts checked; setChecked runs no handler.
    Typ11->setChecked(true);
    AddSeparator(PMIcon, "N7");
    // Both submenus are refilled by PMIconPopup whenever the tray menu opens.
    Vytocit2 = PMIcon->addMenu(Q("&Připojit"));
    Vytocit2->setObjectName("Vytocit2");
    Zavesit2 = PMIcon->addMenu(Q("O&dpojit"));
    Zavesit2->setObjectName("Zavesit2");
    AddItem(PMIcon, "Vlastnosti1", "&Možnosti", this, [this] { Vlastnosti1Click(); });
    AddSeparator(PMIcon, "MenuItem1");
    AddItem(PMIcon, "Ukonci1", "&Konec", this, [this] { Ukonci1Click(); });
    connect(PMIcon, &QMenu::aboutToShow, this, [this] { PMIconPopup(); });

    // Called after every menu has been built.
    CreateTray();
}

// ---- the menus generated per entry -------------------------------------------------------

namespace {

// Selects which half of the per-entry behaviour FillEntryMenu builds.
enum class EntryItems { Dial, HangUp };

// One item per entry in list order: dial items enabled while the entry has no connection,
// hang-up items while it has one.
void FillEntryMenu(TDesk* desk, QMenu* menu, EntryItems kind) {
    // Items made by addAction belong to the menu, so clear deletes them together with their
    // connections. Repeated openings therefore never pile up items.
    menu->clear();
    const TRasConnectionsList& list = desk->RasConnectionsList;
    for (int i = 0; i < list.Count(); ++i) {
        const TRasConnection* c = list.Items(i);
        QAction* a = menu->addAction(QString::fromStdString(c->EntryName()));
        // With entry A at handle 0 and entry B nonzero, the dial menu enables A and greys B, and
        // the hang-up menu does the opposite.
        a->setEnabled(kind == EntryItems::Dial ? c->RasHandle == 0 : c->RasHandle != 0);
        // The lambda passes its own action, so the click handler can recover the entry from the
        // item's caption.
        if (kind == EntryItems::Dial) QObject::connect(a, &QAction::triggered, desk, [desk, a] { desk->DialMenuItemClick(a); });
        else QObject::connect(a, &QAction::triggered, desk, [desk, a] { desk->HangMenuItemClick(a); });
    }
}

}  // namespace

void TDesk::WMMenuSelect(QMenu* menu) {
    if (menu != mFile || !Pipojen1) return;
    // Nothing is rebuilt when the item count equals the entry count. For example, 3 entries and 3
    // items leave the menu as it is.
    if (Pipojen1->actions().size() == RasConnectionsList.Count()) return;
    // Rebuilt only when the entry count changed: the items keep the enabled state of the
    // moment they were built.
    Pipojen1->menuAction()->setVisible(false);
    FillEntryMenu(this, Pipojen1, EntryItems::Dial);
    Pipojen1->menuAction()->setVisible(true);
}

// Rebuilt on every opening, so the tray's enabled states reflect the handles at that moment.
void TDesk::PMIconPopup() {
    FillEntryMenu(this, Vytocit2, EntryItems::Dial);
    FillEntryMenu(this, Zavesit2, EntryItems::HangUp);
}

void TDesk::PMRingPopup() { FillEntryMenu(this, PMRing, EntryItems::Dial); }

void TDesk::PMHangPopup() { FillEntryMenu(this, PMHang, EntryItems::HangUp); }

void TDesk::DialMenuItemClick(QObject* sender) {
    // qobject_cast yields null for anything that is not an action, and that is ignored.
    auto* item = qobject_cast<QAction*>(sender);
    if (!item) return;
    // The entry is found by the item's text. If no entry of that name exists any longer, nothing
    // happens.
    if (TRasConnection* c = RasConnectionsList.FindByName(S(item->text()))) c->Dial();
}

void TDesk::HangMenuItemClick(QObject* sender) {
    auto* item = qobject_cast<QAction*>(sender);
    if (!item) return;
    if (TRasConnection* c = RasConnectionsList.FindByName(S(item->text()))) c->HangUp();
}

// ---- the tree -----------------------------------------------------------------------------

namespace {

// The entry of the selected node when it is an entry node ("Připojení" > entry), else null.
TRasConnection* SelectedEntry(TDesk* desk) {
    // A missing tree or no current node gives null.
    QTreeWidgetItem* node = desk->TreeView1 ? desk->TreeView1->currentItem() : nullptr;
    // The level is tested first, so parent() is known to be non-null before its text is read.
    if (!node || Level(node) != 1 || S(node->parent()->text(0)) != kConnectionsNode) return nullptr;
    return desk->RasConnectionsList.FindByName(S(node->text(0)));
}

}  // namespace

void TDesk::TreeView1Click() {
    QTreeWidgetItem* node = TreeView1->currentItem();
    // Cleared first, so a click on any node other than the two below leaves no popup. For example,
    // a click on "Seznam" means a right click shows nothing.
    TreePopupMenu = nullptr;
    if (!node) return;
    const int level = Level(node);
    if (level == 1 && S(node->parent()->text(0)) == kConnectionsNode) TreePopupMenu = PMEntry;
    else if (level == 0 && S(node->text(0)) == kConnectionsNode) TreePopupMenu = PMEntries;
}

void TDesk::TreeView1DblClick() {
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node) return;
    const std::string text = S(node->text(0));
    const int level = Level(node);
    // Among headings only "Tarify" opens a form.
    if (level == 0) {
        // Other headings only expand or collapse, as the tree does by itself.
        if (text == "Tarify") OpenTarifForm();
        return;
    }
    if (level != 1) return;
    if (S(node->parent()->text(0)) == kConnectionsNode) {
        // An entry node opens its properties form and then still goes through the name checks
        // below.
        if (TRasConnection* c = RasConnectionsList.FindByName(text)) OpenPropertiesForm(c->EntryName(), c->GetProperties());
    }
    // Every level-1 node, an entry named like a launcher node included, opens its window.
    if (text == "Vytočit") OpenDialForm(TShow::Modal);
    else if (text == "Telefonní seznam") OpenSeznamForm();
    else if (text == "Přehled") OpenPrehledForm();
    else if (text == "Export") OpenDialogExportForm();
    else if (text == "Archiv") OpenArchivForm();
    else if (text == "Informace") OpenInformationForm(false);
    else if (text == "Podpora") OpenSupportForm(false);
    else if (text == "Zprávy") OpenMailForm();
    else if (text == "Nastavení") OpenSettingMailForm();
    else {
        // The remaining names are compared with the first four kSettingsPages; a match opens the
        // options dialog on that page index.
        for (int page = 0; page < 4; ++page)
            if (text == kSettingsPages[page]) OpenSettingsForm(page, TShow::Modal, false);
    }
}

void TDesk::PMEntryPopup() {
    QTreeWidgetItem* node = TreeView1->currentItem();
    if (!node) return;
    // Only an entry of that name adjusts the items; otherwise they keep their state.
    if (const TRasConnection* c = RasConnectionsList.FindByName(S(node->text(0)))) {
        Vytocit1->setEnabled(c->RasHandle == 0);
        Zavesit1->setEnabled(c->RasHandle != 0);
    }
}

void TDesk::Vytocit1Click() {
    if (TRasConnection* c = SelectedEntry(this)) c->Dial();
}

void TDesk::Zavesit1Click() {
    if (TRasConnection* c = SelectedEntry(this)) c->HangUp();
}

void TDesk::Prejmenovat1Click() {
    // InitConnections runs even when no entry was selected.
    if (TRasConnection* c = SelectedEntry(this)) c->Rename();
    InitConnections();
}

void TDesk::Smazat1Click() {
    // The entry's index in the list is what DeleteConnection takes.
    if (TRasConnection* c = SelectedEntry(this)) RasConnectionsList.DeleteConnection(RasConnectionsList.IndexOf(c));
    // The current node moves to the ConnectionsNode node and the popup switches to PMEntries, the
    // same choice TreeView1Click makes for that heading.
    if (QTreeWidgetItem* first = ConnectionsNode()) TreeView1->setCurrentItem(first);
    TreePopupMenu = PMEntries;
}

void TDesk::Vlastnosti2Click() {
    if (TRasConnection* c = SelectedEntry(this)) c->Edit();
}

void TDesk::PridatPripojeni1Click() { RasConnectionsList.CreateConnection(); }

// ---- main menu, tray menu -----------------------------------------------------------------

void TDesk::Vytoit1Click() { OpenDialForm(TShow::Shown); }
void TDesk::Seznam1Click() { OpenSeznamForm(); }
void TDesk::N6Click() { OpenTarifForm(); }
void TDesk::Zpravy1Click() { OpenMailForm(); }
void TDesk::Nastavittisk1Click() { OpenPrinterSetup(); }
void TDesk::mInfoClick() { OpenInformationForm(true); }
// Closes the main window, like Ukonci1Click in the tray menu.
void TDesk::mDoneClick() { close(); }
void TDesk::Pehled1Click() { OpenPrehledForm(); }
void TDesk::Export1Click() { OpenDialogExportForm(); }
void TDesk::Archiv1Click() { OpenArchivForm(); }
void TDesk::Repair1Click() { OpenRepairForm(); }

void TDesk::mMenuBarClick() {
    // ConnectToggle has put the mark back, so isChecked is the state before the click and its
    // negation is the new one. A shown, checked menu bar becomes hidden and unchecked.
    const bool attach = !mMenuBar->isChecked();
    MainMenu1->setVisible(attach);
    mMenuBar->setChecked(attach);
}

void TDesk::mToolBarClick() {
    // Same pattern as mMenuBarClick: the old mark decides, and the mark is then set to match.
    const bool show = !mToolBar->isChecked();
    ToolBar1->setVisible(show);
    mToolBar->setChecked(show);
}

void TDesk::mStatusBarClick() {
    // Same pattern again, for the status bar.
    const bool show = !mStatusBar->isChecked();
    StatusBar1->setVisible(show);
    mStatusBar->setChecked(show);
}

void TDesk::Schovat1Click() { HideToTray(); }
void TDesk::mExpandClick() { TreeView1->expandAll(); }
void TDesk::mCollapseClick() { TreeView1->collapseAll(); }
// The options dialog as designed opens on its "Aplikace" page.
void TDesk::mOptionsClick() { OpenSettingsForm(0, TShow::Modal, true); }
void TDesk::mSetMailClick() { OpenSettingMailForm(); }
// Contents and index differ only in the second field sent along with the help file path.
void TDesk::mContentsClick() { PlatformEvent("HELP", {ProgramFile("Zuv.hlp"), "1"}); }
void TDesk::mIndexClick() { PlatformEvent("HELP", {ProgramFile("Zuv.hlp"), "2"}); }
void TDesk::mSupportClick() { OpenSupportForm(true); }
void TDesk::mAboutClick() { OpenAboutForm(); }

void TDesk::Vlastnosti1Click() { OpenSettingsForm(0, TShow::Shown, false); }
void TDesk::Ukonci1Click() { close(); }

void TDesk::Otevri1Click() {
    // Shows the window, clears only the minimised bit so that a maximised state survives
    // (Minimized|Maximized becomes Maximized), then raises and activates it.
    SetTaskHide(false);
    show();
    if (windowState() & Qt::WindowMinimized) setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

// ---- the hide button ------------------------------------------------------------------------

bool TDesk::IsOverHideButton(const QPoint& globalPos) const {
    // An invisible button, for instance inside a hidden tool bar, never counts as hit.
    if (!HideButton || !HideButton->isVisible()) return false;
    // The widget's top-left mapped to the screen, plus its size. A button at (500, 40) covers x
    // 500 to 521 and y 40 to 61.
    const QRect r(HideButton->mapToGlobal(QPoint(0, 0)), HideButton->size());
    // Both ends inclusive.
    return globalPos.x() >= r.left() && globalPos.x() <= r.left() + r.width() - 1 && globalPos.y() >= r.top() &&
           globalPos.y() <= r.top() + r.height() - 1;
}

// A press on the button both shows it pressed and arms it. A press anywhere else clears both
// flags.
void TDesk::WMNCLButtonDown(const QPoint& globalPos) {
    const bool over = IsOverHideButton(globalPos);
    HideButtonDown = over;
    HideButtonArmed = over;
    if (HideButton) HideButton->update();
}

void TDesk::WMNCMouseMove(const QPoint& globalPos, bool leftHeld) {
    if (IsOverHideButton(globalPos)) {
        // Re-presses only while the left button is held, the press began on the button, and the
        // button is not already down. Moving off clears HideButtonDown but keeps it armed, so
        // coming back presses it again.
        if (leftHeld && HideButtonArmed && !HideButtonDown) {
            HideButtonDown = true;
            if (HideButton) HideButton->update();
        }
    } else if (HideButtonDown) {
        HideButtonDown = false;
        if (HideButton) HideButton->update();
    }
}

void TDesk::WMNCLButtonUp() {
    // A release while not down, after dragging off or pressing elsewhere, only disarms and does
    // not hide.
    if (!HideButtonDown) {
        HideButtonArmed = false;
        return;
    }
    HideButtonDown = false;
    HideButtonArmed = false;
    if (HideButton) HideButton->update();
    // Both flags are cleared and the button repainted before hiding, so it is not drawn pressed
    // when the window comes back.
    HideToTray();
}

}  // namespace zuv
