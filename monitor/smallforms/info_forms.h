#pragma once
// The system-information window ("Informace"), the about box ("O aplikaci") and the support
// window ("Podpora").
#include <QDialog>
#include <QWidget>
#include <memory>

#include "monitor/info/information.h"

class QLabel;

namespace zuv {

class TInformationForm : public QWidget {
    Q_OBJECT
public:
    // Reads the system's values (or shows the given ones, for tests).
    explicit TInformationForm(QWidget* owner, const TInformation& information = TInformation());
    ~TInformationForm() override;
    // The value label of a caption ("Počítač:" …); null when there is none.
    QLabel* Value(const QString& caption) const;

protected:
    void keyPressEvent(class QKeyEvent* e) override;
};

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* owner, const TInformation& information = TInformation());
    ~TAboutForm() override;
    QLabel* Image1 = nullptr;
    QLabel* Title = nullptr;
    QLabel* Label7 = nullptr;  // the version
    QLabel* Label5 = nullptr;  // registered owner
    QLabel* Label6 = nullptr;  // registered organisation

protected:
    void keyPressEvent(class QKeyEvent* e) override;
};

// The support window's three contacts: caption and the link each opens.
struct TSupportContact {
    const char* Caption;
    const char* Link;
};
extern const TSupportContact kSupportContacts[3];

class TSupportForm : public QWidget {
    Q_OBJECT
public:
    explicit TSupportForm(QWidget* owner);
    ~TSupportForm() override;
    // Opens contact i (0..2) as a click on its link does.
    void LinkClick(int i);

protected:
    void keyPressEvent(class QKeyEvent* e) override;
};

extern TInformationForm* InformationForm;
extern TAboutForm* AboutForm;
extern TSupportForm* SupportForm;

}  // namespace zuv
