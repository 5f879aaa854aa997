/*
 * Holds one message's fields and copies them into the SMTP client on Send; Body also feeds the
 * client line by line through OnGetData. Decoding runs the MIME decoder with three callbacks.
 * MimePartBegin opens a new Temp file for a named part and hands it to the decoder as DestStream,
 * MimePartLine sorts text lines into Body or HtmlLines, and MimePartEnd drops the stream.
 * partOpen_ records whether a part file is held, and each begin first ends the previous part.
 */
#include "mail/compose/compose_engine.h"

#include <fstream>

#include "mail/accounts/accounts.h"
#include "mail/compose/temp_folder.h"
#include "platform/base/format.h"
#include "platform/base/prompts.h"
#include "platform/mail/codec.h"
#include "platform/mail/mime.h"

namespace zuv {

TComposeEngine::TComposeEngine() : mime_(std::make_unique<TMimeDecoder>()) {
    Smtp.Port = "smtp";
    Smtp.SignOn = "cfifk gl ytimsgqcj";
    Smtp.CharSet = "iso-8859-2";
    Smtp.TimeOut = 15;
    Smtp.OnGetData = [this](int lineNum, std::string& line, bool& more) {
        // Lines are asked for from 1 upward, and any number outside 1..Body.size() ends the data,
        // so an empty Body gives no lines.
        if (lineNum < 1 || lineNum > static_cast<int>(Body.size())) {
            more = false;
            return;
        }
        line = Body[static_cast<size_t>(lineNum - 1)];
    };
    mime_->OnPartBegin = [this] { MimePartBegin(); };
    mime_->OnPartLine = [this](std::string_view data) { MimePartLine(data); };
    mime_->OnPartEnd = [this] { MimePartEnd(); };
}

TComposeEngine::~TComposeEngine() = default;

void TComposeEngine::ChooseAccount(const std::string& name) {
    Account = name;
    Smtp.Host = TMailEntries().ReadSmtpAccount(name).Server;
}

std::string TComposeEngine::ChooseDefaultAccount(const std::string& defaultName) {
    for (const std::string& name : TMailEntries().SmtpAccountNames()) {
        if (AnsiSameText(name, defaultName)) {
            ChooseAccount(name);
            return name;
        }
    }
    ChooseAccount("");
    return {};
}

void TComposeEngine::MimePartBegin() {
    // A part that begins while an earlier one is still open releases the earlier file before a new
    // one is made.
    MimePartEnd();
    // Unnamed parts, or a missing Temp, give no file, but their text lines still reach
    // MimePartLine.
    if (!TempFolderExists() || mime_->PartFileName().empty()) return;
    const std::string path = CreateTempPartFile(mime_->PartFileName());
    if (path.empty()) return;
    auto out = std::make_shared<std::ofstream>(path, std::ios::binary | std::ios::trunc);
    if (!*out) return;
    mime_->DestStream = out;
    partOpen_ = true;
    AttachmentPaths.push_back(path);
}

void TComposeEngine::MimePartEnd() {
    if (partOpen_) mime_->DestStream.reset();
    partOpen_ = false;
}

void TComposeEngine::MimePartLine(std::string_view data) {
    if (mime_->PartDisposition() == "attachment") return;
    // Part number 0 is the message itself, judged by its own Content-Type, and a missing type
    // there counts as plain text.
    const std::string type = mime_->PartNumber() > 0 ? mime_->PartContentType() : mime_->ContentType();
    if (type == "text/plain" || (mime_->PartNumber() == 0 && type.empty())) Body.emplace_back(data);
    else if (type == "text/html") HtmlLines.emplace_back(data);
}

void TComposeEngine::DecodeMessageFile(const std::string& path) {
    try {
        mime_->DecodeFile(path);
    } catch (...) {
        // The part file open when decoding fails is released before the error is rethrown. After
        // success, the last part, which no later begin closes, is released the same way.
        MimePartEnd();
        throw;
    }
    MimePartEnd();
}

bool TComposeEngine::Send() {
    Smtp.FromName = Sender;
    Smtp.HdrFrom = Sender;
    Smtp.RcptName = {Recipient};
    Smtp.HdrTo = Recipient;
    Smtp.HdrSubject = Subject;
    Smtp.EmailFiles = AttachmentPaths;
    Smtp.ExtraHeaders = ExtraHeaders;
    if (EnsureConnection && !EnsureConnection()) return false;
    // The envelope takes one sender address: anything else cannot go out. The send connects
    // when no session is open; the session of an earlier message carries this one too.
    const bool oneSender = IsPlainAddress(mail::AddressPart(Sender));
    // A bad sender skips Smtp.Send entirely, so Aborted is asked only after a real attempt.
    const bool ok = oneSender && Smtp.Send();
    // A send aborted (the program ending) reports nothing.
    if (!ok && oneSender && Smtp.Aborted()) return false;
    if (!ok) {
        ReportFailure(oneSender ? Smtp.ErrorMessage() : "Odesilatel zprávy není jedna e-mailová adresa");
    } else if (Visible && Visible()) {
        MessageBox("Zpráva byla odeslána", "Informace", MsgIcon::Information, MsgButtons::OK);
    }
    return ok;
}

void TComposeEngine::ReportFailure(const std::string& error) {
    Journal().write("SMTPERROR", {error});
    MessageBox("Nastala chyba při odesílání pošty", "Chyba", MsgIcon::Error, MsgButtons::OK);
}

void TComposeEngine::Clear() {
    Sender.clear();
    Recipient.clear();
    Subject.clear();
    Body.clear();
    AttachmentPaths.clear();
}

void TComposeEngine::Close() { Smtp.Quit(); }

// Blanks, control characters, brackets, commas and quotes have no place in one plain address.
bool IsPlainAddress(const std::string& address) {
    const size_t at = address.find('@');
    // Rejects a missing '@', an empty local part ("@x") and an empty domain ("a@").
    if (at == std::string::npos || at == 0 || at + 1 >= address.size()) return false;
    if (address.find('@', at + 1) != std::string::npos) return false;
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7F || std::string_view("<>()[],;:\\\"").find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    const std::string domain = address.substr(at + 1);
    // The domain may not start or end with a dot or hold two dots in a row, so "a@b..c" fails.
    return domain.front() != '.' && domain.back() != '.' && domain.find("..") == std::string::npos;
}

}  // namespace zuv
