// mailshots OUT_DIR: draws the mail windows with demo content and saves each as a PNG, for the
// pictures in docs/. Run it on a display (xvfb-run works); it writes nothing else.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <cstdio>
#include <filesystem>
#include <string>

#include "mail/accounts/accounts.h"
#include "mail/settings/setting_mail_form.h"
#include "mail/windows/message_windows.h"
#include "platform/mail/mime.h"
#include "platform/mail/pop3.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"
#include "platform/qt/window_picture.h"

using namespace zuv;

int main(int argc, char** argv) {
    // Exactly one argument, the output directory, is accepted; anything else prints the usage line
    // and exits with 2 before any Qt object exists.
    if (argc != 2) {
        std::fprintf(stderr, "usage: mailshots OUT_DIR\n");
        return 2;
    }
    QApplication app(argc, argv);
    const std::string out = argv[1];
    // The program directory is a fresh folder under the system temp directory, emptied first so
    // that nothing from an earlier run remains, and removed again before exit.
    const std::string dir = (std::filesystem::temp_directory_path() / "zuv-mailshots").string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    SetProgramDir(dir + "/");
    // A TScriptedPrompts service is installed before any window is built.
    SetPromptService(std::make_shared<TScriptedPrompts>());

    TMailEntries entries;
    entries.StorePop3Account({"Seznam", "pop3.seznam.cz", "jana.novakova", "heslo"});
    entries.StorePop3Account({"Firma", "mail.firma.cz", "novakova", "heslo"});
    entries.StoreSmtpAccount({"Seznam", "smtp.seznam.cz"});
    entries.StoreSenderRule({"sef@firma.cz", "", "Píše šéf!", "", false});

    // SmtpServer names the SMTP account stored above.
    TSettingMail mail;
    mail.CheckMail = 10;
    mail.GetMessage = true;
    mail.GetIcon = true;
    mail.Kontrola = true;
    mail.MenuInsert = true;
    mail.EmailClient = "/usr/bin/thunderbird";
    mail.SmtpServer = "Seznam";
    // The form holds a pointer to mail, which lives until the end of main, longer than the form
    // that is deleted after its last picture.
    auto* form = new TSettingMailForm(nullptr, &mail, nullptr);
    // The first picture shows the form as it opens; each later one follows a switch of
    // PageControl1 and some typed-in demo content.
    SaveWindowPicture(form, out + "/mail-settings.png");
    form->PageControl1->setCurrentIndex(1);
    form->ComboBox1->setEditText("sef@firma.cz");
    SaveWindowPicture(form, out + "/mail-settings-rules.png");
    form->PageControl1->setCurrentIndex(2);
    form->ComboBox3->setEditText("Seznam");
    // A sample POP3 exchange, with the password already masked, filled in only for the picture.
    form->Memo1->setPlainText("+OK Dovecot ready.\nUSER jana.novakova\n+OK\nPASS ********\n+OK Logged in.\nLIST\n"
                              "+OK 2 messages:\n1 1520\n2 8311\n.\nQUIT\n+OK Logging out.");
    SaveWindowPicture(form, out + "/mail-settings-pop3.png");
    delete form;

    // A message with a text part, an HTML part and an attachment.
    const std::vector<std::string> message = {
        "From: =?utf-8?Q?Petr_Nov=C3=A1k?= <petr@firma.cz>", "To: Jana <jana@seznam.cz>",
        "Subject: =?utf-8?Q?Porada_v_pond=C4=9Bl=C3=AD?=", "MIME-Version: 1.0",
        "Content-Type: multipart/mixed; boundary=\"b\"", "", "--b",
        "Content-Type: multipart/alternative; boundary=\"a\"", "", "--a", "Content-Type: text/plain; charset=utf-8",
        "", "Dobrý den,", "", "porada bude v pondělí v 9:00 v zasedací místnosti.", "Program je v příloze.", "",
        "Petr Novák", "--a", "Content-Type: text/html; charset=utf-8", "",
        "<html><head><title>Porada</title></head><body bgcolor=\"#FFFFF0\">",
        "<h1>Porada v pondělí</h1>Dobrý den,<br>porada bude v <b>pondělí v 9:00</b> v zasedací místnosti.",
        "<hr>Program: <a href=\"https://intranet.firma.cz/porady\">intranet.firma.cz/porady</a>",
        "<pre>  9:00  úvod\n  9:30  rozpočet</pre>Petr Novák &amp; tým</body></html>", "--a--", "--b",
        "Content-Type: application/pdf", "Content-Disposition: attachment; filename=\"program.pdf\"",
        "Content-Transfer-Encoding: base64", "", "JVBERi0xLjQK", "--b--"};
    // The window gets actions by pointer, and actions is built on pop3, so both stay alive until
    // after the window is deleted.
    TPop3Client pop3;
    TMessageActions actions(pop3);
    auto* shown = new TShowMessageForm(nullptr, &actions);
    shown->resize(420, 440);
    shown->show();
    // The window is shown and linked to actions before the message lines are decoded and handed to
    // it.
    actions.Decoding.MessageWindow = shown;
    actions.Mime.DecodeLines(message);
    // From, To, ReturnPath and Subject come from the decoding just done, and the raw lines go
    // along with them.
    shown->SetMessage({2817, actions.Mime.From(), actions.Mime.To(), actions.Mime.ReturnPath(), actions.Mime.Subject(),
                       message},
                      {"Seznam", 1, "", "", "", ""});
    shown->SetState("Nečinný");
    // The tabs are pictured in the order 1, 0, 2, and the file names tell which is which.
    shown->PageControl1->setCurrentIndex(1);
    SaveWindowPicture(shown, out + "/message-window.png");
    shown->PageControl1->setCurrentIndex(0);
    SaveWindowPicture(shown, out + "/message-window-text.png");
    shown->PageControl1->setCurrentIndex(2);
    SaveWindowPicture(shown, out + "/message-window-attachments.png");
    delete shown;
    // Only the temporary program directory is removed, and the pictures in OUT_DIR stay.
    std::filesystem::remove_all(dir);
    return 0;
}
