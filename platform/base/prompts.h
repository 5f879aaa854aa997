#pragma once
// The one service through which every message box, input box, file dialog, notice, sound, tray
// change, shell open and help call goes.
//
// Two implementations: the Qt one (real modal dialogs with a nested event loop, installed by
// the program at start) and the scripted one (tests and headless runs): answers come from a
// script, every prompt and platform event is appended to a journal, one line each,
// KIND<TAB>field<TAB>field…, with backslash, tab, CR and LF escaped as \\ \t \r \n.
//
// Box journal line: BOX<TAB>caption<TAB>icon<TAB>buttons<TAB>text<TAB>answer
// Input journal line: INPUT<TAB>caption<TAB>prompt<TAB>initial<TAB>answer
//   (a password input shows "***" for the typed text and nothing of the initial text)
//
// Answers (file named by ZUV_ANSWERS, or added in-process): one per line,
// pattern<TAB>answer; the first unused line whose pattern is a substring of the prompt's caption
// or text answers it and is used up. Answers are button names (Yes, No, OK, Cancel, Retry,
// Ignore, Abort) or, for an input box, the text to enter (the answer "Cancel" cancels it).
// A file dialog is answered with the file's path ("Cancel" cancels it); one that lets several
// files be chosen takes them one a line, written with the journal's escapes (\n between two
// paths, \\ for a backslash), so its answer reads as its journal line shows it. The file type
// chosen is the first entry of the dialog's filter that names the (first) file's extension
// ("*.rtf" for "a.rtf", letter case ignored); a name whose extension no entry names leaves
// the type the dialog opened with.
// A box with the single button OK needs no answer. Any other prompt without an answer is
// journalled with the answer "!UNANSWERED" and raises EUnansweredPrompt.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zuv {

enum class MsgIcon { None, Information, Warning, Question, Error };

// Button sets of the message boxes.
enum class MsgButtons { OK, OKCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

enum class MsgResult { None, OK, Cancel, Yes, No, Abort, Retry, Ignore };

const char* MsgIconName(MsgIcon icon);          // "none", "information", "warning", …
std::string MsgButtonsName(MsgButtons buttons);  // "OK", "Yes,No,Cancel", …
const char* MsgResultName(MsgResult result);    // "OK", "Yes", …, "None"
// The buttons of a set, in their order on the box.
std::vector<MsgResult> MsgButtonsOf(MsgButtons buttons);
// A button's text as the Czech system shows it: "OK", "Storno", "Ano", "Ne", "Přerušit",
// "Opakovat", "Ignorovat" ("" for None).
const char* MsgResultText(MsgResult result);

class EUnansweredPrompt : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct MsgBoxRequest {
    std::string caption;
    std::string text;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::OK;
    // The button Enter presses; None means the first button.
    MsgResult defaultButton = MsgResult::None;
};

// The button a box takes when Enter is pressed (or when no one is there to answer it).
MsgResult DefaultButtonOf(const MsgBoxRequest& request);

struct InputRequest {
    std::string caption;
    std::string prompt;
    std::string initial;
    bool password = false;
};

struct FileDialogRequest {
    std::string caption;
    std::string filter;      // "Popis (*.wav)|*.wav|…" as the form library writes filters
    std::string initialDir;
    std::string fileName;
    bool save = false;
    // An open dialog in which several files may be chosen: the path holds them one a line.
    bool multiple = false;
    // The file type: the entry of `filter` (counted from 1) the dialog opens with (the first
    // when there is no such entry); once a file was chosen, the entry chosen with it.
    int filterIndex = 1;
};

// The entry of a filter (counted from 1) that names the extension of the path's file name
// ("*.rtf" among the patterns of the entry, letter case ignored); 0 when none does.
int FilterEntryNaming(const std::string& filter, const std::string& path);
// The type of a dialog whose user typed the path: the entry naming its extension, else the
// one it opened with (the first when that is no entry).
void ChooseFilterEntry(FileDialogRequest& request, const std::string& path);

class TPromptService {
public:
    virtual ~TPromptService() = default;
    virtual MsgResult messageBox(const MsgBoxRequest& request) = 0;
    // True when confirmed with OK; value receives the text.
    virtual bool inputBox(const InputRequest& request, std::string& value) = 0;
    // True when a file was chosen; path receives it (several one a line), and the request's
    // filterIndex the file type chosen.
    virtual bool fileDialog(FileDialogRequest& request, std::string& path) = 0;
    // Answers the innermost box that waits for the user with this button, when it has it.
    // False when no box waits (the scripted service never waits).
    virtual bool answerWaitingBox(MsgResult) { return false; }
    // A notice the program shows as a window of its own (a call being counted, a limit, new
    // mail). Where no window can be seen, the service shows it its own way; by default the
    // window is all there is.
    virtual void notice(const std::string& /*caption*/, const std::string& /*text*/) {}
};

// The installed service. Default: the scripted service, configured from the environment
// (ZUV_ANSWERS, ZUV_JOURNAL) at first use. The program installs the Qt service unless
// ZUV_ANSWERS is set.
TPromptService& Prompts();
void SetPromptService(std::shared_ptr<TPromptService> service);

// The journal (file named by ZUV_JOURNAL, or in memory for tests). Both services write to it.
class TJournal {
public:
    // Appends one line; fields are escaped.
    void write(const std::string& kind, const std::vector<std::string>& fields);
    // Journal to a file (appending); an empty path stops file output.
    void setFile(const std::string& path);
    // Keep lines in memory as well (tests).
    void setCapture(bool on);
    const std::vector<std::string>& lines() const { return lines_; }
    void clear() { lines_.clear(); }
    static std::string escape(const std::string& field);
    // The field as it was before escape(); a backslash before any other character stays.
    static std::string unescape(const std::string& field);

private:
    std::string path_;
    bool capture_ = false;
    std::vector<std::string> lines_;
};
TJournal& Journal();

// The program's end. From SetProgramEnding(true) (its main window closed for good) it ends:
// nothing new goes out (no line is dialled), and the waits running then are ended. Until they
// have all returned (EndedWaitsReturned(), once the program's event loop has left), every box
// belongs to them: one still open when the end came, and one that the code that waited asks
// as it returns, is withdrawn. It gives the choice that does nothing (Cancel, else No, else
// Abort, else OK; an input box or a file dialog Cancel) and is journalled as
// BOXSKIPPED<TAB>caption<TAB>text (an input box's prompt, a file dialog's file name) in place of
// any answer. The end's own steps that follow (the sums, the settings, the window layouts
// written) show their boxes as usual, once all of them are done.
void SetProgramEnding(bool ending);
bool ProgramEnding();
void EndedWaitsReturned();
// The boxes are withdrawn now: the program is ending and the waits it ended have not all
// returned.
bool BoxesWithdrawn();

// The journal line of a prompt its user answered (BOX, INPUT, FILE), as each service writes it:
// left out when the program's end withdrew the prompt meanwhile (its BOXSKIPPED line stands
// for it).
void JournalAnswer(const std::string& kind, const std::vector<std::string>& fields);

// Shorthands over Prompts(), each under the end's rule above.
MsgResult MessageBox(const std::string& text, const std::string& caption, MsgIcon icon,
                     MsgButtons buttons, MsgResult defaultButton = MsgResult::None);
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value,
                bool password = false);
// The form library's InputBox: the typed text, or `initial` when cancelled.
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& initial);
// True when a file was chosen (see TPromptService::fileDialog).
bool FileDialog(FileDialogRequest& request, std::string& path);

// A handler finishes its step before it waits, so that what runs inside the wait (a poll, the
// next firing of its own timer) finds nothing half done. While one of these is the innermost
// alive, a box that only reports (the single button OK, the application error box among them)
// is held instead of shown: the step goes on to its end, and Show() then shows the held boxes in
// the order they were asked (held in turn by an outer one still alive). Boxes still held when
// it goes (an error ended the step) are shown then, before the error is reported.
class TPutOffReports {
public:
    TPutOffReports();
    ~TPutOffReports();
    TPutOffReports(const TPutOffReports&) = delete;
    TPutOffReports& operator=(const TPutOffReports&) = delete;
    // Shows the held boxes; from now on a box is shown when it is asked.
    void Show();
    // Holds a box that only reports, `show` asking it again, when one of these is the innermost
    // alive; false when the box is to be shown now.
    static bool Hold(std::function<void()> show);

private:
    TPutOffReports* outer_;
    bool holding_ = true;
    std::vector<std::function<void()>> held_;
};

// A platform event with no box (sound, tray, shell open, help …): journalled, and carried out
// by the hook the program installs for that kind (none in tests).
void PlatformEvent(const std::string& kind, const std::vector<std::string>& fields);
void SetPlatformEventHook(const std::string& kind,
                          std::function<void(const std::vector<std::string>&)> hook);

// Opens a document or link with the desktop's default program (the shell's default verb);
// journalled as SHELLOPEN<TAB>target. The program's hook hands the target to the desktop's
// opener as one argument, never through a shell; nothing runs in tests.
void ShellOpen(const std::string& target);

// Plays a WAV file synchronously (the caller waits until it has played); journalled as
// SOUND<TAB>file. Silent where no audio device exists.
void PlaySoundFile(const std::string& file);

// The application error box: caption "Zuv", error icon, the text with a full stop appended
// (when it does not already end in a full stop or another character that sorts before it),
// under the end's rule above, and held as any box that only reports (TPutOffReports). At most
// one is open at a time: a failure repeated while one is open is journalled as ERRORSKIPPED and
// not shown again.
void ShowApplicationError(const std::string& text);

// The scripted service.
class TScriptedPrompts : public TPromptService {
public:
    TScriptedPrompts() = default;
    // Loads answers from a file (pattern<TAB>answer lines); missing file: no answers.
    void loadAnswers(const std::string& path);
    void addAnswer(const std::string& pattern, const std::string& answer);
    size_t unusedAnswers() const;

    MsgResult messageBox(const MsgBoxRequest& request) override;
    bool inputBox(const InputRequest& request, std::string& value) override;
    bool fileDialog(FileDialogRequest& request, std::string& path) override;

private:
    struct Answer {
        std::string pattern, answer;
        bool used = false;
    };
    const Answer* take(const std::string& caption, const std::string& text);
    std::vector<Answer> answers_;
};

}  // namespace zuv
