#pragma once
// Real modal dialogs (their nested event loop keeps timers firing). Every prompt is also
// written to the journal when one is configured.
#include "platform/base/prompts.h"

namespace zuv {

class TQtPrompts : public TPromptService {
public:
    MsgResult messageBox(const MsgBoxRequest& request) override;
    bool inputBox(const InputRequest& request, std::string& value) override;
    bool fileDialog(const FileDialogRequest& request, std::string& path) override;
};

// Installs the Qt service unless ZUV_ANSWERS names an answer file (scripted mode).
void InstallPromptServiceFromEnvironment();

}  // namespace zuv
