#include "platform/qt/qt_prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>
#include <cstdlib>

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

// "Popis (*.wav)|*.wav|Vše|*.*" → Qt's "Popis (*.wav);;Vše (*.*)".
QString QtFilter(const std::string& filter) {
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

MsgResult TQtPrompts::messageBox(const MsgBoxRequest& r) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(Q(r.caption));
    // The system's texts join lines with a lone carriage return.
    box.setText(Q(r.text).replace("\r\n", "\n").replace('\r', '\n'));
    switch (r.icon) {
        case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
        case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
        case MsgIcon::None: break;
    }
    const std::string names = MsgButtonsName(r.buttons);
    QMessageBox::StandardButtons buttons;
    for (const QString& n : Q(names).split(',')) {
        for (MsgResult m : {MsgResult::OK, MsgResult::Cancel, MsgResult::Yes, MsgResult::No,
                            MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore})
            if (n == MsgResultName(m)) buttons |= ToQt(m);
    }
    box.setStandardButtons(buttons);
    if (r.defaultButton != MsgResult::None) box.setDefaultButton(ToQt(r.defaultButton));
    const MsgResult result = FromQt(box.exec());
    // Closing a box without Cancel gives the answer of its only or last choice, as the system does.
    const MsgResult answer = result == MsgResult::None ? MsgResult::Cancel : result;
    Journal().write("BOX", {r.caption, MsgIconName(r.icon), names, r.text, MsgResultName(answer)});
    return answer;
}

bool TQtPrompts::inputBox(const InputRequest& r, std::string& value) {
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), Q(r.caption), Q(r.prompt),
                                               r.password ? QLineEdit::Password : QLineEdit::Normal,
                                               r.password ? QString() : Q(r.initial), &ok);
    if (ok) value = text.toStdString();
    Journal().write("INPUT", {r.caption, r.prompt, r.password ? "" : r.initial,
                              ok ? (r.password ? "***" : value) : "Cancel"});
    return ok;
}

bool TQtPrompts::fileDialog(const FileDialogRequest& r, std::string& path) {
    const QString start = Q(r.initialDir.empty() ? r.fileName : r.initialDir + "/" + r.fileName);
    const QString chosen =
        r.save ? QFileDialog::getSaveFileName(QApplication::activeWindow(), Q(r.caption), start, QtFilter(r.filter))
               : QFileDialog::getOpenFileName(QApplication::activeWindow(), Q(r.caption), start, QtFilter(r.filter));
    const bool ok = !chosen.isEmpty();
    if (ok) path = chosen.toStdString();
    Journal().write("FILE", {r.caption, r.filter, r.fileName, ok ? path : "Cancel"});
    return ok;
}

void InstallPromptServiceFromEnvironment() {
    const char* answers = std::getenv("ZUV_ANSWERS");
    if (answers && *answers) return;  // the scripted service reads the file at first use
    SetPromptService(std::make_shared<TQtPrompts>());
}

}  // namespace zuv
