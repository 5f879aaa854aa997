#pragma once
// The tariff editor window. Until its editing grid exists it lists the tariff files the
// program is missing, so that the user learns why the calls are not priced.
#include <QWidget>

namespace zuv {

class TTarifForm : public QWidget {
    Q_OBJECT
public:
    explicit TTarifForm(QWidget* owner);
    ~TTarifForm() override;
};

// The one tariff editor (null when none is open).
extern TTarifForm* TarifForm;

}  // namespace zuv
