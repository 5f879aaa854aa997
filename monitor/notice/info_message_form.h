#pragma once
// The notice window: a small stay-on-top window that tells of a connection's events (entry,
// duration, amount so far and a text the user chose) and can offer to hang up, on request or
// by itself after a ten-second countdown. There is one window at a time; every notice reuses
// it while it is open.
//
// A notice names its connection by entry name (and the call's handle), never by a connection
// object, since the connection list frees its objects when it rebuilds them. Each connection's
// countdown is its own: a later notice stops or restarts only the countdown of its own entry.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "monitor/layout/form_settings.h"
#include "platform/base/timer.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace zuv {

struct TNotice {
    std::string EntryName;
    uint32_t Handle = 0;    // the call's connection handle; 0 when it has none
    std::string Duration;   // the call's duration so far, as time text
    std::string Text;       // the notice text; lines separated by CR LF, CR or LF
    bool HangUpButton = false;
    bool CloseButton = true;
    double Price = 0;
    bool AutoHangUp = false;
};

class TInfoMessageForm : public QWidget, public TNoticeSettings {
    Q_OBJECT
public:
    // Creates the window (owner: the main window) and restores its layout.
    explicit TInfoMessageForm(QWidget* owner = nullptr);
    // Saves the layout and empties the global reference.
    ~TInfoMessageForm() override;

    QFrame* Panel = nullptr;
    QLineEdit* Edit1 = nullptr;  // entry name
    QLineEdit* Edit2 = nullptr;  // duration
    QLineEdit* Edit3 = nullptr;  // amount
    QTextEdit* InfoText = nullptr;
    QPushButton* BtnOK = nullptr;      // "Zavěsit"
    QPushButton* BtnCancel = nullptr;  // "Zavřít"

    // Hangs up the entry's connection. With a handle other than 0, only while the entry's
    // connection is still that call.
    std::function<void(const std::string& entryName, uint32_t handle)> HangUpConnection;

    // Fills the window with the notice, starts or stops its entry's countdown, shows the window
    // and brings it to the front. A window becoming visible is sized to its text.
    void ShowNotice(const TNotice& notice);

    // The entry the shown notice is about (empty before the first).
    const std::string& EntryName() const { return entry_; }
    std::string InfoLines() const;
    // Whether the entry's countdown runs, and the number it will show next (9 … 0).
    bool CountdownRunning(const std::string& entryName) const;
    int CountdownCounter(const std::string& entryName) const;

    void BtnOKClick();
    void BtnCancelClick();

    // Window layout.
    bool StayOnTop() const override;
    void SetStayOnTop(bool on) override;
    TColor LooksColor() const override { return color_; }
    void SetLooksColor(TColor color) override;
    TLooksFont LooksFont() const override { return font_; }
    void SetLooksFont(const TLooksFont& font) override;
    TFormBorderStyle BorderStyle() const override;
    void SetBorderStyle(TFormBorderStyle style) override;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TCountdown {
        std::string EntryName;
        uint32_t Handle = 0;
        int Counter = 9;
        TTimer Timer1;
    };
    void FormCreate();
    void SizeToText();
    void Timer1Timer(TCountdown* countdown);
    TCountdown* CountdownOf(const std::string& entryName) const;
    void StopCountdown(const std::string& entryName);

    std::string entry_;
    std::vector<std::unique_ptr<TCountdown>> countdowns_;
    TColor color_ = clHighlight;
    TLooksFont font_;
};

// The notice window while one exists.
extern TInfoMessageForm* InfoMessageForm;

}  // namespace zuv
