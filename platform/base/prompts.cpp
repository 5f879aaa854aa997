/*
 * Routes every message box, input box and file dialog through one installed service, by default a
 * scripted one that answers from pattern lines and journals each prompt as one escaped,
 * tab-separated line. The public shorthands pass each prompt through Asked, which checks the
 * program's end state before and after the service answers. Boxes with only an OK button may
 * instead be held by the innermost live TPutOffReports, chained through g_putOff, until that one
 * shows them. The service slot, journal, end state, open-error-box flag and event hooks are
 * file-level state shared by all these calls.
 */
#include "platform/base/prompts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <unistd.h>
#include <utility>

namespace zuv {

namespace {

// A function-local static, so the slot exists on first use whatever order statics start in;
// Prompts fills it lazily.
std::shared_ptr<TPromptService>& ServiceSlot() {
    static std::shared_ptr<TPromptService> service;
    return service;
}

// Set only while ShowApplicationError's own box is being asked; another error in that time is
// journalled instead of shown.
bool g_errorBoxOpen = false;


// Exact, case-sensitive match of a script answer to a button name; anything else, such as "" or
// "ok", gives None, which messageBox then refuses as not a button of the box.
MsgResult ParseResult(const std::string& s) {
    static const std::pair<const char*, MsgResult> names[] = {
        {"OK", MsgResult::OK},       {"Cancel", MsgResult::Cancel}, {"Yes", MsgResult::Yes},
        {"No", MsgResult::No},       {"Abort", MsgResult::Abort},   {"Retry", MsgResult::Retry},
        {"Ignore", MsgResult::Ignore}};
    for (const auto& [n, r] : names)
        if (s == n) return r;
    return MsgResult::None;
}

// Folds only the ASCII letters, independent of locale, so bytes of multibyte characters pass
// unchanged.
std::string AsciiLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

// Example: filter "Text|*.txt|Rich|*.RTF;*.doc" and path "/x/a.rtf" give name "a.rtf" and wanted
// "*.rtf"; field 1 "*.txt" is entry 1 and no match, field 3 lowers to "*.rtf;*.doc", is entry 2,
// and its first pattern matches, so 2.
int FilterEntryNaming(const std::string& filter, const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    const size_t dot = name.rfind('.');
    // A name without a dot, or ending in one, names no extension; rfind makes "a.tar.gz" look for
    // "*.gz".
    if (dot == std::string::npos || dot + 1 == name.size()) return 0;
    // Patterns must equal this exactly, so "*.*" or "*" never names an extension.
    const std::string wanted = "*" + AsciiLower(name.substr(dot));
    // "Description|pattern;pattern|Description|pattern…": the patterns stand at every second place.
    int entry = 0;
    size_t at = 0;
    // The bound includes size() so the field after the last bar is visited; the bar at the end
    // then moves at past size() and ends the loop.
    for (size_t field = 0; at <= filter.size(); ++field) {
        // A missing bar ends the field at the string's end.
        const size_t bar = std::min(filter.find('|', at), filter.size());
        if (field % 2 == 1) {
            ++entry;
            const std::string patterns = AsciiLower(filter.substr(at, bar - at));
            // Same end rule for ';'; an empty trailing pattern is compared too but can never equal
            // the non-empty wanted.
            for (size_t p = 0; p <= patterns.size();) {
                const size_t semi = std::min(patterns.find(';', p), patterns.size());
                if (patterns.compare(p, semi - p, wanted) == 0) return entry;
                p = semi + 1;
            }
        }
        at = bar + 1;
    }
    return 0;
}

void ChooseFilterEntry(FileDialogRequest& request, const std::string& path) {
    // Entries are fields halved, rounding up: "A|*.a|B|*.b" has 3 bars, so (3+1)/2 = 2 entries; an
    // empty filter gives 0, so the index falls back to 1.
    int entries = 0;
    for (char c : request.filter) entries += c == '|';
    entries = (entries + 1) / 2;
    if (request.filterIndex < 1 || request.filterIndex > entries) request.filterIndex = 1;
    // A named entry wins over the opening index; with none, the checked opening index stays.
    if (const int named = FilterEntryNaming(request.filter, path)) request.filterIndex = named;
}

std::vector<MsgResult> MsgButtonsOf(MsgButtons b) {
    switch (b) {
        case MsgButtons::OK: return {MsgResult::OK};
        case MsgButtons::OKCancel: return {MsgResult::OK, MsgResult::Cancel};
        case MsgButtons::YesNo: return {MsgResult::Yes, MsgResult::No};
        case MsgButtons::YesNoCancel: return {MsgResult::Yes, MsgResult::No, MsgResult::Cancel};
        case MsgButtons::RetryCancel: return {MsgResult::Retry, MsgResult::Cancel};
        case MsgButtons::AbortRetryIgnore: return {MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore};
    }
    // Reached only for a value outside the enumerators.
    return {MsgResult::OK};
}

const char* MsgResultText(MsgResult r) {
    switch (r) {
        case MsgResult::None: return "";
        case MsgResult::OK: return "OK";
        case MsgResult::Cancel: return "Storno";
        case MsgResult::Yes: return "Ano";
        case MsgResult::No: return "Ne";
        case MsgResult::Abort: return "Přerušit";
        case MsgResult::Retry: return "Opakovat";
        case MsgResult::Ignore: return "Ignorovat";
    }
    return "";
}

// The requested default counts only when it is in the set: YesNo with default Cancel or None gives
// Yes.
MsgResult DefaultButtonOf(const MsgBoxRequest& r) {
    const std::vector<MsgResult> buttons = MsgButtonsOf(r.buttons);
    for (MsgResult b : buttons)
        if (b == r.defaultButton) return b;
    return buttons.front();
}

const char* MsgIconName(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::None: return "none";
        case MsgIcon::Information: return "information";
        case MsgIcon::Warning: return "warning";
        case MsgIcon::Question: return "question";
        case MsgIcon::Error: return "error";
    }
    return "none";
}

const char* MsgResultName(MsgResult r) {
    switch (r) {
        case MsgResult::None: return "None";
        case MsgResult::OK: return "OK";
        case MsgResult::Cancel: return "Cancel";
        case MsgResult::Yes: return "Yes";
        case MsgResult::No: return "No";
        case MsgResult::Abort: return "Abort";
        case MsgResult::Retry: return "Retry";
        case MsgResult::Ignore: return "Ignore";
    }
    return "None";
}

// Joined with commas, e.g. "Yes,No,Cancel", as the BOX journal line shows the set.
std::string MsgButtonsName(MsgButtons buttons) {
    std::string out;
    for (MsgResult r : MsgButtonsOf(buttons)) {
        if (!out.empty()) out += ",";
        out += MsgResultName(r);
    }
    return out;
}

// ---- journal ----

std::string TJournal::escape(const std::string& field) {
    // Backslash is doubled so unescape can tell escapes from plain text; no tab or line break
    // survives, so one field never splits a line.
    std::string out;
    out.reserve(field.size());
    for (char c : field) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default: out += c;
        }
    }
    return out;
}

std::string TJournal::unescape(const std::string& field) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        char c = field[i];
        if (c == '\\' && i + 1 < field.size()) {
            switch (field[i + 1]) {
                case '\\': c = '\\'; break;
                case 't': c = '\t'; break;
                case 'r': c = '\r'; break;
                case 'n': c = '\n'; break;
                // An unknown escape keeps its backslash and leaves the next character to be read
                // on its own, so "\q" stays "\q".
                default: out += c; continue;
            }
            ++i;
        }
        out += c;
    }
    return out;
}

// The line goes to memory only with capture on, and to the file only with a path set.
void TJournal::write(const std::string& kind, const std::vector<std::string>& fields) {
    std::string line = escape(kind);
    for (const auto& f : fields) {
        line += '\t';
        line += escape(f);
    }
    if (capture_) lines_.push_back(line);
    if (!path_.empty()) {
        // One write per line on an O_APPEND descriptor, so lines of concurrent writers never mix.
        const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const std::string out = line + "\n";
            // A failed open or short write is not retried, so the file may lack a line the memory
            // copy has.
            ssize_t ignored = ::write(fd, out.data(), out.size());
            (void)ignored;
            ::close(fd);
        }
    }
}

void TJournal::setFile(const std::string& path) { path_ = path; }

void TJournal::setCapture(bool on) { capture_ = on; }

TJournal& Journal() {
    // Built once on first call; an unset or empty ZUV_JOURNAL leaves file output off, and capture
    // starts off.
    static TJournal journal = [] {
        TJournal j;
        if (const char* p = std::getenv("ZUV_JOURNAL"); p && *p) j.setFile(p);
        return j;
    }();
    return journal;
}

// ---- scripted service ----

void TScriptedPrompts::loadAnswers(const std::string& path) {
    // A missing file fails the stream, so the loop reads nothing and no answers are added.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Drops the CR of CRLF files; blank lines and lines starting with # are skipped.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        // A line without a tab is a pattern with an empty answer; with one, everything after the
        // first tab, further tabs included, is the answer.
        if (tab == std::string::npos) addAnswer(line, "");
        else addAnswer(line.substr(0, tab), line.substr(tab + 1));
    }
}

void TScriptedPrompts::addAnswer(const std::string& pattern, const std::string& answer) {
    answers_.push_back(Answer{pattern, answer, false});
}

// Answers not yet taken, so a test can check its script was used up.
size_t TScriptedPrompts::unusedAnswers() const {
    size_t n = 0;
    for (const auto& a : answers_)
        if (!a.used) ++n;
    return n;
}

// Answers are tried in loading order and each serves once, so two lines with the same pattern
// answer two prompts in turn; an empty pattern matches any prompt.
const TScriptedPrompts::Answer* TScriptedPrompts::take(const std::string& caption, const std::string& text) {
    for (auto& a : answers_) {
        if (a.used) continue;
        if (caption.find(a.pattern) != std::string::npos || text.find(a.pattern) != std::string::npos) {
            a.used = true;
            return &a;
        }
    }
    return nullptr;
}

MsgResult TScriptedPrompts::messageBox(const MsgBoxRequest& r) {
    const auto allowed = MsgButtonsOf(r.buttons);
    auto line = [&](const std::string& answer) {
        return std::vector<std::string>{r.caption, MsgIconName(r.icon), MsgButtonsName(r.buttons), r.text, answer};
    };
    if (allowed.size() == 1) {
        // Nothing to choose: a lone OK answers itself (an answer line meant for it is used up).
        take(r.caption, r.text);
        JournalAnswer("BOX", line(MsgResultName(allowed.front())));
        return allowed.front();
    }
    const Answer* a = take(r.caption, r.text);
    // No answer becomes None, which no button set contains, so it takes the unanswered path below.
    MsgResult result = a ? ParseResult(a->answer) : MsgResult::None;
    bool ok = false;
    // An answer must be offered: "Yes" for an OKCancel box is refused with the note in the
    // exception.
    for (MsgResult b : allowed) ok = ok || b == result;
    if (!ok) {
        // Written directly rather than through JournalAnswer, so the unanswered line is never
        // suppressed.
        Journal().write("BOX", line("!UNANSWERED"));
        throw EUnansweredPrompt("Unanswered prompt: " + r.caption + ": " + r.text +
                                (a ? " (answer \"" + a->answer + "\" is not a button of the box)" : ""));
    }
    JournalAnswer("BOX", line(MsgResultName(result)));
    return result;
}

bool TScriptedPrompts::inputBox(const InputRequest& r, std::string& value) {
    const Answer* a = take(r.caption, r.prompt);
    // A password input keeps its initial text out of the journal.
    const std::string shownInitial = r.password ? "" : r.initial;
    if (!a) {
        Journal().write("INPUT", {r.caption, r.prompt, shownInitial, "!UNANSWERED"});
        throw EUnansweredPrompt("Unanswered input: " + r.caption + ": " + r.prompt);
    }
    // The literal answer "Cancel" cancels, so that text itself cannot be entered.
    if (a->answer == "Cancel") {
        JournalAnswer("INPUT", {r.caption, r.prompt, shownInitial, "Cancel"});
        return false;
    }
    // value changes only on confirmation; on cancel it keeps what the caller had.
    value = a->answer;
    JournalAnswer("INPUT", {r.caption, r.prompt, shownInitial, r.password ? "***" : value});
    return true;
}

bool TScriptedPrompts::fileDialog(FileDialogRequest& r, std::string& path) {
    // Matched against the caption or the proposed file name.
    const Answer* a = take(r.caption, r.fileName);
    if (!a) {
        Journal().write("FILE", {r.caption, r.filter, r.fileName, "!UNANSWERED"});
        throw EUnansweredPrompt("Unanswered file dialog: " + r.caption);
    }
    if (a->answer == "Cancel") {
        JournalAnswer("FILE", {r.caption, r.filter, r.fileName, "Cancel"});
        return false;
    }
    // Only multi-file answers are unescaped, turning \n into line breaks; a single path keeps its
    // backslashes as written.
    path = r.multiple ? TJournal::unescape(a->answer) : a->answer;
    // The file type follows the first path only: the text up to the first line break, or the whole
    // path when there is none.
    ChooseFilterEntry(r, path.substr(0, path.find('\n')));
    // write escapes the path again, so a multi-file answer journals as it was written in the
    // script.
    JournalAnswer("FILE", {r.caption, r.filter, r.fileName, path});
    return true;
}

// ---- service access ----

TPromptService& Prompts() {
    auto& slot = ServiceSlot();
    // Created on first use unless a service was set before; setting an empty pointer makes the
    // next call create a fresh scripted one.
    if (!slot) {
        auto scripted = std::make_shared<TScriptedPrompts>();
        if (const char* p = std::getenv("ZUV_ANSWERS"); p && *p) scripted->loadAnswers(p);
        slot = scripted;
    }
    return *slot;
}

void SetPromptService(std::shared_ptr<TPromptService> service) { ServiceSlot() = std::move(service); }

namespace {

// The program's end: not begun; begun, with the waits it ended still returning; begun, the
// waits returned and the end's own steps running.
enum class TEnd { Running, WaitsReturning, OwnSteps };
// Advanced by SetProgramEnding and EndedWaitsReturned only.
TEnd g_end = TEnd::Running;

// The one check of every prompt against the program's end: `ask` shows it unless the boxes are
// withdrawn, before it or by the time it was answered (the end came while it was open, and its
// answer no longer counts). A withdrawn prompt gives `withdrawn`.
template <typename Answer, typename Ask>
Answer Asked(const std::string& caption, const std::string& text, Answer withdrawn, Ask&& ask) {
    if (!BoxesWithdrawn()) {
        Answer answer = ask();
        // Checked again because the end may have begun while ask was waiting for its answer.
        if (!BoxesWithdrawn()) return answer;
    }
    // Written directly, so a withdrawn prompt is journalled even though JournalAnswer drops its
    // answer line.
    Journal().write("BOXSKIPPED", {caption, text});
    return withdrawn;
}

// The choice of a box that does nothing.
MsgResult DoingNothing(MsgButtons buttons) {
    // Example: YesNoCancel and RetryCancel give Cancel, YesNo gives No, AbortRetryIgnore gives
    // Abort, OK gives OK.
    const std::vector<MsgResult> offered = MsgButtonsOf(buttons);
    for (MsgResult r : {MsgResult::Cancel, MsgResult::No, MsgResult::Abort})
        if (std::find(offered.begin(), offered.end(), r) != offered.end()) return r;
    return MsgResult::OK;
}

}  // namespace

// true always goes back to WaitsReturning, even from OwnSteps; false returns to Running from any
// state.
void SetProgramEnding(bool ending) { g_end = ending ? TEnd::WaitsReturning : TEnd::Running; }
bool ProgramEnding() { return g_end != TEnd::Running; }
void EndedWaitsReturned() {
    // Moves only from WaitsReturning, so a call while running or already in the end's own steps
    // changes nothing.
    if (g_end == TEnd::WaitsReturning) g_end = TEnd::OwnSteps;
}
// OwnSteps still counts as ending, but its boxes are shown.
bool BoxesWithdrawn() { return g_end == TEnd::WaitsReturning; }

void JournalAnswer(const std::string& kind, const std::vector<std::string>& fields) {
    if (!BoxesWithdrawn()) Journal().write(kind, fields);
}

MsgResult MessageBox(const std::string& text, const std::string& caption, MsgIcon icon,
                     MsgButtons buttons, MsgResult defaultButton) {
    // Note the argument order: text before caption.
    const MsgBoxRequest request{caption, text, icon, buttons, defaultButton};
    // A box that only reports (the single button OK) may be held, and is asked again when shown.
    if (buttons == MsgButtons::OK &&
        TPutOffReports::Hold([=] { MessageBox(text, caption, icon, buttons, defaultButton); }))
        return MsgResult::OK;
    // The lambda takes the arguments by value, so the held box can be asked after this call has
    // returned; asked again from Show, it may be held by an outer holder.
    return Asked(caption, text, DoingNothing(buttons), [&] { return Prompts().messageBox(request); });
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value, bool password) {
    // Typed into a copy, so cancellation or withdrawal leaves the caller's value unchanged; the
    // request's initial text is the caller's value.
    std::string typed = value;
    if (!Asked(caption, prompt, false,
               [&] { return Prompts().inputBox(InputRequest{caption, prompt, value, password}, typed); }))
        return false;
    value = typed;
    return true;
}

std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& initial) {
    std::string value = initial;
    // Cancel gives initial back, so a cancelled box and an unchanged confirmed one look alike to
    // the caller.
    return InputQuery(caption, prompt, value) ? value : initial;
}

bool FileDialog(FileDialogRequest& request, std::string& path) {
    // A separate string, so path changes only when a file was chosen and the answer still counts.
    std::string chosen;
    if (!Asked(request.caption, request.fileName, false, [&] { return Prompts().fileDialog(request, chosen); }))
        return false;
    path = chosen;
    return true;
}

// ---- reports held until a handler's step is done ----

namespace {
TPutOffReports* g_putOff = nullptr;  // the innermost one still holding
}  // namespace

// Pushes itself on the chain: g_putOff becomes this and outer_ keeps the previous innermost.
TPutOffReports::TPutOffReports() : outer_(std::exchange(g_putOff, this)) {}

TPutOffReports::~TPutOffReports() {
    try {
        // Show also unhooks this from the chain; if it already ran, nothing happens here.
        Show();
    } catch (...) {
        // A box that failed while an error was on its way out: that error is reported instead.
    }
}

bool TPutOffReports::Hold(std::function<void()> show) {
    // With no holder alive the caller shows the box itself.
    if (!g_putOff) return false;
    g_putOff->held_.push_back(std::move(show));
    return true;
}

void TPutOffReports::Show() {
    // holding_ makes Show run once, whether called directly or by the destructor.
    if (!holding_) return;
    holding_ = false;
    // Out of the chain first (these live on the stack, so the one holding is the innermost): a
    // handler running inside these boxes holds its own reports.
    g_putOff = outer_;
    // Each box is asked again as it was asked, under its own rules (the application error box
    // one at a time).
    const std::vector<std::function<void()>> boxes = std::move(held_);
    for (const auto& show : boxes) show();
}

namespace {
std::map<std::string, std::function<void(const std::vector<std::string>&)>>& EventHooks() {
    // One hook per kind; setting a kind again replaces its hook, and an empty function counts as
    // none.
    static std::map<std::string, std::function<void(const std::vector<std::string>&)>> hooks;
    return hooks;
}
}  // namespace

void SetPlatformEventHook(const std::string& kind, std::function<void(const std::vector<std::string>&)> hook) {
    EventHooks()[kind] = std::move(hook);
}

void PlatformEvent(const std::string& kind, const std::vector<std::string>& fields) {
    // Journalled before the hook runs, so the line stands even if the hook throws.
    Journal().write(kind, fields);
    auto it = EventHooks().find(kind);
    if (it != EventHooks().end() && it->second) it->second(fields);
}

void PlaySoundFile(const std::string& file) { PlatformEvent("SOUND", {file}); }

void ShellOpen(const std::string& target) { PlatformEvent("SHELLOPEN", {target}); }

void ShowApplicationError(const std::string& text) {
    // A report like any other: held while a step that holds its reports is under way.
    if (TPutOffReports::Hold([text] { ShowApplicationError(text); })) return;
    std::string shown = text;
    // Appends a full stop when the last byte sorts after '.': "Failed" gets one, "Done." and
    // "Stop!" do not, and a last byte of a multibyte character does; an empty text stays empty.
    if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.') shown += '.';
    if (g_errorBoxOpen) {
        Journal().write("ERRORSKIPPED", {shown});
        return;
    }
    g_errorBoxOpen = true;
    // On any exception the flag is cleared before rethrowing, so later errors can still open a
    // box.
    try {
        // The box has only OK, so its answer is not needed; a withdrawn box also gives OK.
        Asked("Zuv", shown, MsgResult::OK, [&] {
            return Prompts().messageBox(MsgBoxRequest{"Zuv", shown, MsgIcon::Error, MsgButtons::OK, MsgResult::None});
        });
    } catch (...) {
        g_errorBoxOpen = false;
        throw;
    }
    g_errorBoxOpen = false;
}

}  // namespace zuv
