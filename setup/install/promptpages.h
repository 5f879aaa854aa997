#pragma once
// The wizard's pages as prompts: each page is a box (or, for the folder and the group, an input
// box) with the page's caption and text, answered from the answer file in a headless run. The
// page logic is the wizard's: pages skipped by the setup data, the folder and group tests, the
// quit question on Storno.
#include "setup/install/pages.h"

namespace zuv::setup {

class TPromptPages : public TWizardPages {
public:
    bool RunWizard(TWizardChoices& choices) override;
    bool RunFinished(const TFinishedPage& page, TFinishedChoices& choices) override;
};

// The page texts with "[name]", "[name/ver]" and "[mb]" filled.
std::string FillPagePlaceholders(const std::string& text);
// The size of the files in megabytes, rounded up to one decimal ("1.5").
std::string PayloadMegabytes(uint64_t bytes);
// The folder and group tests of the wizard; a refused text has shown its box.
bool FolderTestPasses(std::string& folder);
bool GroupTestPasses(std::string& group);

}  // namespace zuv::setup
