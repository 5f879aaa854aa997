#pragma once
// A small borderless window showing one connection: one line of text and its impulse
// countdown strip. The bar's main window creates one per connected entry, names it
// "ConnectionsForm" + the grid row it shows, and finds it by that name; it frees itself when
// closed.
#include <QImage>
#include <QWidget>
#include <functional>
#include <string>

#include "monitor/layout/form_settings.h"

class QLabel;
class QMenu;

namespace zuv {

class TConnectionsForm2 : public QWidget, public TConnectionWindowSettings {
    Q_OBJECT
public:
    // Runs the create handler; the window is named "ConnectionsForm2" (the section its layout
    // is read from) until its creator gives it its row's name.
    explicit TConnectionsForm2(QWidget* parent = nullptr);
    // Saves the layout under the window's name.
    ~TConnectionsForm2() override;

    QLabel* Label1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    // "Vypnout": switches the small windows off (the main window's Typ 2 switch).
    std::function<void()> OnVypnout;

    // The window of that name ("ConnectionsForm" + row), or nullptr. Closed windows do not count.
    static TConnectionsForm2* Find(const std::string& name);
    static std::string NameOfRow(int row) { return "ConnectionsForm" + std::to_string(row); }
    // Closes every open small window.
    static void CloseAll();

    // Sets the text; fits the window to it when its width differs from the label's.
    void SetText(const std::string& text);
    std::string Text() const;
    // Label height := text height; label and window width := w; window height := label + strip.
    void FitToWidth(int w);
    // Draws the strip for `secondsLeft` of `length` (nothing when length is not above 0).
    void DrawStrip(int secondsLeft, int length);
    int StripSecondsLeft() const { return stripLeft_; }
    int StripLength() const { return stripLength_; }

    // Window layout.
    bool StayOnTop() const override;
    void SetStayOnTop(bool on) override;
    TColor LooksColor() const override { return labelColor_; }
    void SetLooksColor(TColor color) override;
    TLooksFont LooksFont() const override { return font_; }
    void SetLooksFont(const TLooksFont& font) override;
    void SetWindowColor(TColor color) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void FormCreate();
    int TextWidth() const;

    QImage strip_;
    int stripLeft_ = 0, stripLength_ = 0;
    TColor windowColor_ = clWindow, labelColor_ = clWindow;
    TLooksFont font_;
    std::string savedName_;
};

}  // namespace zuv
