/*
 * Runs the wizard without windows by putting each page to the user as a message box or input box
 * through the prompt service. RunWizardHeadless calls FormShow, then loops: AskPage shows the
 * current page, Next advances through NextButtonClick until it reports Ended, and Cancel goes to
 * FormCloseQuery, which either ends the run or shows the same page again. RunFinishedHeadless
 * handles the info-after and finished pages, writing the answers into the wizard's radio and check
 * fields before the last NextButtonClick.
 */
#include "setup/wizard/headless.h"

#include "platform/base/prompts.h"

namespace zuv::setup {

namespace {

std::string Joined(std::initializer_list<std::string> parts) {
    std::string out;
    for (const auto& p : parts) {
        if (p.empty()) continue;
        // Empty parts are skipped, so Joined({"A", "", "B"}) gives "A\r\n\r\nB" with no blank
        // paragraph.
        if (!out.empty()) out += "\r\n\r\n";
        out += p;
    }
    return out;
}

MsgResult PageBox(const TWizard& w, const std::string& text, MsgButtons buttons) {
    return zuv::MessageBox(text, TWizard::PageCaption(w.CurrentPageNo), MsgIcon::None, buttons);
}

// One showing of the current page: true for the Next button, false for Cancel.
bool AskPage(TWizard& w) {
    switch (w.CurrentPageNo) {
    case wpWelcome: return PageBox(w, w.WelcomeText(), MsgButtons::OKCancel) == MsgResult::OK;
    case wpLicense:
        return PageBox(w, Joined({w.LicenseLabel1(), w.LicenseText(), w.LicenseLabel2()}), MsgButtons::YesNo) ==
               MsgResult::Yes;
    case wpInfoBefore:
        return PageBox(w, Joined({w.InfoLabel(), w.InfoBeforeText(), w.InfoClickLabel()}), MsgButtons::OKCancel) ==
               MsgResult::OK;
    case wpSelectDir:
        // The input box edits w.DirEdit in place; its OK counts as Next.
        return zuv::InputQuery(TWizard::PageCaption(wpSelectDir), w.SelectFolderLabel() + "\r\n" + w.DiskSpaceLabel(),
                               w.DirEdit);
    case wpSelectProgramGroup:
        // Yes ticks the no-icons check and skips the group box, No goes on to the group input, and
        // Cancel counts as the Cancel button.
        if (w.NoIconsCheckVisible) {
            MsgResult r = PageBox(w, w.NoIconsCheckCaption(), MsgButtons::YesNoCancel);
            if (r == MsgResult::Cancel) return false;
            w.NoIconsCheck = r == MsgResult::Yes;
            if (w.NoIconsCheck) return true;
        }
        return zuv::InputQuery(TWizard::PageCaption(wpSelectProgramGroup), w.IconsLabel(), w.GroupEdit);
    case wpReady: return PageBox(w, w.ReadyLabel(), MsgButtons::OKCancel) == MsgResult::OK;
    // Any other page passes straight on as if Next were pressed.
    default: return true;
    }
}

}  // namespace

bool RunWizardHeadless(TWizard& wizard) {
    wizard.FormShow();
    for (;;) {
        if (!AskPage(wizard)) {
            if (wizard.FormCloseQuery()) return false;
            continue;
        }
        if (wizard.NextButtonClick() == TWizard::TNextResult::Ended) return true;
    }
}

void RunFinishedHeadless(TWizard& wizard) {
    if (wizard.CurrentPageNo == wpInfoAfter) {
        PageBox(wizard, Joined({wizard.InfoLabel(), wizard.InfoAfterText(), wizard.InfoClickLabel()}), MsgButtons::OK);
        // Moves past the info-after page so the finished page's fields below are the ones filled.
        wizard.NextButtonClick();
    }
    if (wizard.RadiosVisible) {
        wizard.YesRadio = PageBox(wizard, wizard.FinishedLabel, MsgButtons::YesNo) == MsgResult::Yes;
        // NoRadio is always set to the opposite of YesRadio, so exactly one of the two is set.
        wizard.NoRadio = !wizard.YesRadio;
    } else if (wizard.ShowReadmeCheckVisible) {
        wizard.ShowReadmeCheck =
            PageBox(wizard, Joined({wizard.FinishedLabel, wizard.ShowReadmeCheckCaption()}), MsgButtons::YesNo) ==
            MsgResult::Yes;
    } else {
        PageBox(wizard, wizard.FinishedLabel, MsgButtons::OK);
    }
    wizard.NextButtonClick();
}

}  // namespace zuv::setup
