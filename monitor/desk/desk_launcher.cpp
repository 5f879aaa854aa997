// The main window's controls: launcher tree, main menu, tool bar, status bar and tray menu.
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>

#include "monitor/desk/desk.h"

namespace zuv {

namespace {

// Images of the tree (ImageList1) and the tool bar (ImageList2), drawn at start: a coloured
// tile with a short glyph, 20 × 20 pixels.
struct ImageSpec {
    const char* name;
    QColor color;
    const char* glyph;
};

const ImageSpec kTreeImages[] = {
    {"PRIPOJENI", QColor(0, 102, 204), "☎"}, {"SEZNAM", QColor(90, 90, 160), "≡"},
    {"VYTOCIT", QColor(0, 140, 70), "↗"},    {"TELSEZNAM", QColor(120, 80, 40), "#"},
    {"ZAZNAMY", QColor(160, 100, 0), "▤"},   {"PREHLED", QColor(180, 120, 0), "Σ"},
    {"EXPORT", QColor(0, 128, 128), "⇪"},    {"ARCHIV", QColor(110, 110, 110), "▣"},
    {"TARIFY", QColor(170, 30, 30), "Kč"},   {"MOZNOSTI", QColor(80, 80, 80), "⚙"},
    {"APLIKACE", QColor(60, 60, 140), "A"},  {"FORMULARE", QColor(60, 120, 60), "F"},
    {"UDALOSTI", QColor(150, 60, 150), "!"}, {"TELEFON", QColor(0, 110, 160), "T"},
    {"UZIVATEL", QColor(100, 70, 40), "☺"},  {"INFORMACE", QColor(0, 90, 180), "i"},
    {"PODPORA", QColor(200, 90, 0), "?"},    {"POSTA", QColor(200, 160, 0), "✉"},
};

const ImageSpec kToolImages[] = {
    {"PRIPOJIT", QColor(0, 140, 70), "↗"}, {"ODPOJIT", QColor(190, 30, 30), "↘"},
    {"ROZBALIT", QColor(60, 60, 140), "+"}, {"SBALIT", QColor(60, 60, 140), "−"},
    {"NAPOVEDA", QColor(0, 90, 180), "?"},
};

QIcon DrawImage(const ImageSpec& spec) {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(spec.color.darker(140));
    p.setBrush(spec.color);
    p.drawRoundedRect(QRectF(1.5, 1.5, 17, 17), 4, 4);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(std::strlen(spec.glyph) > 3 ? 9 : 12);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, QString::fromUtf8(spec.glyph));
    return QIcon(pm);
}

std::vector<QIcon> g_imageList1;
std::vector<QIcon> g_imageList2;

QIcon TreeImage(int index) {
    return index >= 0 && index < static_cast<int>(g_imageList1.size()) ? g_imageList1[static_cast<size_t>(index)] : QIcon();
}

}  // namespace

void TDesk::LoadBmps() {
    g_imageList1.clear();
    g_imageList2.clear();
    for (const auto& s : kTreeImages) g_imageList1.push_back(DrawImage(s));
    for (const auto& s : kToolImages) g_imageList2.push_back(DrawImage(s));
    // The tree was built before the images existed: give its nodes their pictures.
    if (!TreeView1) return;
    static const int kTopImages[] = {0, 1, 4, 8, 9, 14, 17};
    static const std::vector<std::vector<int>> kChildImages = {{}, {2, 3}, {5, 6, 7}, {}, {10, 11, 12, 13}, {15, 16}, {17, 9}};
    for (int i = 0; i < TreeView1->topLevelItemCount() && i < 7; ++i) {
        QTreeWidgetItem* top = TreeView1->topLevelItem(i);
        top->setIcon(0, TreeImage(kTopImages[i]));
        for (int c = 0; c < top->childCount(); ++c) {
            const auto& images = kChildImages[static_cast<size_t>(i)];
            top->child(c)->setIcon(0, c < static_cast<int>(images.size()) ? TreeImage(images[static_cast<size_t>(c)]) : TreeImage(0));
        }
    }
}

void TDesk::BuildControls() {
    setWindowFlag(Qt::Tool, false);
    resize(260, 360);

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName("TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setIndentation(23);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setCentralWidget(TreeView1);
    const std::vector<std::pair<const char*, std::vector<const char*>>> tree = {
        {"Připojení", {}},
        {"Seznam", {"Vytočit", "Telefonní seznam"}},
        {"Záznamy", {"Přehled", "Export", "Archiv"}},
        {"Tarify", {}},
        {"Možnosti", {"Aplikace", "Formuláře", "Události", "Telefon"}},
        {"Uživatel", {"Informace", "Podpora"}},
        {"Pošta", {"Zprávy", "Nastavení"}},
    };
    for (const auto& [text, children] : tree) {
        auto* top = new QTreeWidgetItem(TreeView1, QStringList(QString::fromUtf8(text)));
        for (const char* child : children) new QTreeWidgetItem(top, QStringList(QString::fromUtf8(child)));
    }

    ToolBar1 = addToolBar("ToolBar1");
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(20, 20));
    QAction* expand = ToolBar1->addAction("Rozbalit vše");
    QAction* collapse = ToolBar1->addAction("Sbalit vše");
    connect(expand, &QAction::triggered, TreeView1, &QTreeWidget::expandAll);
    connect(collapse, &QAction::triggered, TreeView1, &QTreeWidget::collapseAll);

    StatusBar1 = statusBar();
    StatusBar1->setObjectName("StatusBar1");

    MainMenu1 = menuBar();
    MainMenu1->setObjectName("MainMenu1");
    QMenu* mFile = MainMenu1->addMenu("&Soubor");
    QAction* mDone = mFile->addAction("&Konec");
    connect(mDone, &QAction::triggered, this, [this] { close(); });
    QMenu* mEdit = MainMenu1->addMenu("&Zobrazit");
    mMenuBar = mEdit->addAction("&Hlavní nabídka");
    mToolBar = mEdit->addAction("&Panel nástrojů");
    mStatusBar = mEdit->addAction("&Stavový řádek");
    for (QAction* a : {mMenuBar, mToolBar, mStatusBar}) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    connect(mMenuBar, &QAction::triggered, this, [this](bool on) { MainMenu1->setVisible(on); });
    connect(mToolBar, &QAction::triggered, this, [this](bool on) { ToolBar1->setVisible(on); });
    connect(mStatusBar, &QAction::triggered, this, [this](bool on) { StatusBar1->setVisible(on); });
    QAction* hide = mEdit->addAction("S&krýt");
    hide->setShortcut(QKeySequence(Qt::Key_F12));
    connect(hide, &QAction::triggered, this, [this] { HideToTray(); });

    PMIcon = new QMenu(this);
    PMIcon->setObjectName("PMIcon");
    QAction* open = PMIcon->addAction("&Obnovit");
    PMIcon->setDefaultAction(open);
    connect(open, &QAction::triggered, this, [this] { Otevri1Click(); });
    QMenu* modes = PMIcon->addMenu("Připojení");
    Typ11 = modes->addAction("Typ 1");
    Typ21 = modes->addAction("Typ 2");
    Typ31 = modes->addAction("Typ 3");
    for (QAction* a : {Typ11, Typ21, Typ31}) a->setCheckable(true);
    Typ11->setChecked(true);
    // The handlers toggle the marks themselves: undo the action's own toggle first.
    connect(Typ11, &QAction::triggered, this, [this] { Typ11->toggle(); Typ11Click(); });
    connect(Typ21, &QAction::triggered, this, [this] { Typ21->toggle(); Typ21Click(); });
    connect(Typ31, &QAction::triggered, this, [this] { Typ31->toggle(); Typ31Click(); });
    PMIcon->addSeparator();
    QAction* quit = PMIcon->addAction("&Konec");
    connect(quit, &QAction::triggered, this, [this] { close(); });

    CreateTray();
}

void TDesk::Otevri1Click() {
    SetTaskHide(false);
    show();
    if (windowState() & Qt::WindowMinimized) setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

}  // namespace zuv
