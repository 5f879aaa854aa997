#include "monitor/desk/tarif_form.h"

#include <QLabel>
#include <QVBoxLayout>

#include "monitor/desk/desk.h"
#include "monitor/records/tarif.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"

namespace zuv {

TTarifForm* TarifForm = nullptr;

TTarifForm::TTarifForm(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName("TarifForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Tarify");
    auto* layout = new QVBoxLayout(this);
    QString text = "Chybí tarifní soubory:";
    std::vector<std::string> missing;
    if (Desk) {
        if (Desk->Setting.OneTarif) {
            if (!TarifFileExists(TTarifName::CommonTarif())) missing.push_back(TarifFilePath(TTarifName::CommonTarif()));
        } else {
            for (int i = 0; i < Desk->RasConnectionsList.Count(); ++i) {
                const auto name = TTarifName::Entry(Desk->RasConnectionsList.Items(i)->EntryName());
                if (!TarifFileExists(name)) missing.push_back(TarifFilePath(name));
            }
        }
    }
    for (const auto& m : missing) text += "\n" + QString::fromStdString(m);
    layout->addWidget(new QLabel(text, this));
    Journal().write("WINDOW", {"TarifForm", "open"});
}

TTarifForm::~TTarifForm() {
    if (TarifForm == this) TarifForm = nullptr;
}

}  // namespace zuv
