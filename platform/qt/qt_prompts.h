#pragma once
// Real modal dialogs (their nested event loop keeps timers firing). Every prompt is also
// written to the journal when one is configured.
#include <memory>

#include "platform/base/prompts.h"

class QInputDialog;
class QMessageBox;
class QWidget;

namespace zuv {

class TQtPrompts : public TPromptService {
public:
    MsgResult messageBox(const MsgBoxRequest& request) override;
    bool inputBox(const InputRequest& request, std::string& value) override;
    bool fileDialog(FileDialogRequest& request, std::string& path) override;
    bool answerWaitingBox(MsgResult result) override;
};

// The boxes as they are shown, not yet executed: the caption exactly as given, Czech buttons
// ("Ano", "Ne", "Storno", "OK", "Přerušit", "Opakovat", "Ignorovat"; input boxes "OK" and
// "Storno").
std::unique_ptr<QMessageBox> MakeMessageBox(const MsgBoxRequest& request, QWidget* parent = nullptr);
std::unique_ptr<QInputDialog> MakeInputDialog(const InputRequest& request, QWidget* parent = nullptr);

// Installs the prompt service the environment asks for: scripted when ZUV_ANSWERS names an
// answer file; the terminal service when the Qt platform has no display (offscreen, minimal);
// otherwise real dialogs.
void InstallPromptServiceFromEnvironment();

}  // namespace zuv
