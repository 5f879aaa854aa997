/*
 * Implements the prompt service with Qt dialogs built from the platform-neutral requests, and
 * writes each answer to the journal through JournalAnswer. Message boxes are kept on a stack while
 * they run, so answerWaitingBox can close the innermost one from outside.
 * InstallPromptServiceFromEnvironment picks this service, the terminal one when the platform has
 * no display, or neither when scripted answers are set.
 */
#include "platform/qt/qt_prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/qt/terminal_prompts.h"

namespace zuv {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QMessageBox::StandardButton ToQt(MsgResult r) {
    switch (r) {
        case MsgResult::OK: return QMessageBox::Ok;
        case MsgResult::Cancel: return QMessageBox::Cancel;
        case MsgResult::Yes: return QMessageBox::Yes;
        case MsgResult::No: return QMessageBox::No;
        case MsgResult::Abort: return QMessageBox::Abort;
        case MsgResult::Retry: return QMessageBox::Retry;
        case MsgResult::Ignore: return QMessageBox::Ignore;
        case MsgResult::None: break;
    }
    return QMessageBox::NoButton;
}

// Any code not listed, including NoButton, becomes None.
MsgResult FromQt(int b) {
    switch (b) {
        case QMessageBox::Ok: return MsgResult::OK;
        case QMessageBox::Cancel: return MsgResult::Cancel;
        case QMessageBox::Yes: return MsgResult::Yes;
        case QMessageBox::No: return MsgResult::No;
        case QMessageBox::Abort: return MsgResult::Abort;
        case QMessageBox::Retry: return MsgResult::Retry;
        case QMessageBox::Ignore: return MsgResult::Ignore;
        default: return MsgResult::None;
    }
}

// The boxes waiting for the user, innermost last.
std::vector<QMessageBox*>& WaitingBoxes() {
    static std::vector<QMessageBox*> boxes;
    return boxes;
}

// "Popis (*.wav)|*.wav|Vše|*.*" → Qt's "Popis (*.wav);;Vše (*.*)".
QString QtFilter(const std::string& filter) {
    // Entries pair a name with its patterns; a trailing name without patterns is dropped.
    // "Obrázky|*.png;*.jpg" gives "Obrázky (*.png *.jpg)", and a name that already has a
    // parenthesis is kept as written. An empty filter gives an empty string.
    const QStringList parts = Q(filter).split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        const QString pattern = QString(parts[i + 1]).replace(';', ' ');
        if (!name.contains('(')) name += " (" + pattern + ")";
        out << name;
    }
    return out.join(";;");
}

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(const MsgBoxRequest& r, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(Q(r.caption));
    // The system's texts join lines with a lone carriage return.
    box->setText(Q(r.text).replace("\r\n", "\n").replace('\r', '\n'));
    switch (r.icon) {
        case MsgIcon::Information: box->setIcon(QMessageBox::Information); break;
        case MsgIcon::Warning: box->setIcon(QMessageBox::Warning); break;
        case MsgIcon::Question: box->setIcon(QMessageBox::Question); break;
        case MsgIcon::Error: box->setIcon(QMessageBox::Critical); break;
        case MsgIcon::None: break;
    }
    QMessageBox::StandardButtons buttons;
    for (MsgResult m : MsgButtonsOf(r.buttons)) buttons |= ToQt(m);
    box->setStandardButtons(buttons);
    for (MsgResult m : MsgButtonsOf(r.buttons))
        if (QAbstractButton* b = box->button(ToQt(m))) b->setText(QString::fromUtf8(MsgResultText(m)));
    box->setDefaultButton(ToQt(DefaultButtonOf(r)));
    return box;
}

std::unique_ptr<QInputDialog> MakeInputDialog(const InputRequest& r, QWidget* parent) {
    auto dialog = std::make_unique<QInputDialog>(parent);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setWindowTitle(Q(r.caption));
    dialog->setLabelText(Q(r.prompt).replace("\r\n", "\n").replace('\r', '\n'));
    dialog->setTextEchoMode(r.password ? QLineEdit::Password : QLineEdit::Normal);
    // A password field is never prefilled.
    dialog->setTextValue(r.password ? QString() : Q(r.initial));
    dialog->setOkButtonText(QString::fromUtf8(MsgResultText(MsgResult::OK)));
    dialog->setCancelButtonText(QString::fromUtf8(MsgResultText(MsgResult::Cancel)));
    return dialog;
}

MsgResult TQtPrompts::messageBox(const MsgBoxRequest& r) {
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(r, QApplication::activeWindow());
    // Pushed before exec and popped after it, so boxes opened while another waits stack in order
    // and back() is the one in front.
    WaitingBoxes().push_back(box.get());
    const MsgResult result = FromQt(box->exec());
    WaitingBoxes().pop_back();
    // Closing a box without Cancel gives the answer of its only or last choice, as the system does.
    const MsgResult answer = result == MsgResult::None ? MsgResult::Cancel : result;
    JournalAnswer("BOX", {r.caption, MsgIconName(r.icon), MsgButtonsName(r.buttons), r.text, MsgResultName(answer)});
    return answer;
}

bool TQtPrompts::answerWaitingBox(MsgResult result) {
    if (WaitingBoxes().empty()) return false;
    QMessageBox* box = WaitingBoxes().back();
    // A result the box does not offer is refused and the box stays open; done ends exec with that
    // code, which FromQt maps back.
    if (!box->button(ToQt(result))) return false;
    box->done(ToQt(result));
    return true;
}

bool TQtPrompts::inputBox(const InputRequest& r, std::string& value) {
    const std::unique_ptr<QInputDialog> dialog = MakeInputDialog(r, QApplication::activeWindow());
    const bool ok = dialog->exec() == QDialog::Accepted;
    if (ok) value = dialog->textValue().toStdString();
    // For passwords neither the initial text nor the typed value is journaled; the answer shows as
    // "***".
    JournalAnswer("INPUT", {r.caption, r.prompt, r.password ? "" : r.initial,
                              ok ? (r.password ? "***" : value) : "Cancel"});
    return ok;
}

bool TQtPrompts::fileDialog(FileDialogRequest& r, std::string& path) {
    const QString start = Q(r.initialDir.empty() ? r.fileName : r.initialDir + "/" + r.fileName);
    const QStringList filters = QtFilter(r.filter).split(";;");
    // filterIndex counts from 1; one out of range falls back to the first filter. type goes to Qt
    // by pointer, which preselects it and writes back the filter the user chose.
    QString type = r.filterIndex >= 1 && r.filterIndex <= filters.size() ? filters[r.filterIndex - 1] : filters.front();
    QWidget* parent = QApplication::activeWindow();
    QStringList chosen;
    if (r.save) chosen << QFileDialog::getSaveFileName(parent, Q(r.caption), start, filters.join(";;"), &type);
    else if (r.multiple) chosen = QFileDialog::getOpenFileNames(parent, Q(r.caption), start, filters.join(";;"), &type);
    else chosen << QFileDialog::getOpenFileName(parent, Q(r.caption), start, filters.join(";;"), &type);
    // The single-file calls return an empty string on cancel; removing it makes a cancel an empty
    // list.
    chosen.removeAll(QString());
    const bool ok = !chosen.isEmpty();
    if (ok) {
        path = chosen.join('\n').toStdString();
        // indexOf gives -1 when Qt returns a filter text not in the list, and the max turns that
        // into 1.
        r.filterIndex = std::max<int>(1, static_cast<int>(filters.indexOf(type)) + 1);
    }
    JournalAnswer("FILE", {r.caption, r.filter, r.fileName, ok ? path : "Cancel"});
    return ok;
}

void InstallPromptServiceFromEnvironment() {
    const char* answers = std::getenv("ZUV_ANSWERS");
    if (answers && *answers) return;  // the scripted service reads the file at first use
    const QString platform = QGuiApplication::platformName();
    // These platforms show no windows, so a Qt dialog there would wait unseen.
    if (platform == "offscreen" || platform == "minimal") {
        // No box may wait unseen: the terminal shows and answers them.
        SetPromptService(std::make_shared<TTerminalPrompts>());
        return;
    }
    SetPromptService(std::make_shared<TQtPrompts>());
}

}  // namespace zuv
