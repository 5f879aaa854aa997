#pragma once
// The installer's own controls: the drive list and folder list over the drive table, a label
// that shortens a path to its width, and the progress gauge.
#include <QComboBox>
#include <QListWidget>
#include <QWidget>

#include "setup/wizard/folderctrls.h"

namespace zuv::setup {

class TNewDirectoryListBox;
class TNewPathLabel;

class TNewDriveComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TNewDriveComboBox(QWidget* parent = nullptr);

    TNewDirectoryListBox* DirList() const { return dirList_; }
    void SetDirList(TNewDirectoryListBox* list);
    TNewTextCase TextCase() const { return textCase_; }
    void SetTextCase(TNewTextCase textCase);
    char Drive() const { return drive_; }

    virtual void FillDrives();
    // Selects a drive by letter and moves the linked folder list there; an error restores the
    // old letter and passes on.
    void SelectDrive(char letter);

signals:
    void Change();

protected:
    void changeEvent(QEvent* event) override;

private:
    void onActivated(int index);

    TNewDirectoryListBox* dirList_ = nullptr;
    TNewTextCase textCase_ = TNewTextCase::tcLowerCase;
    std::vector<TDriveItem> items_;
    char drive_ = 0;
};

class TNewDirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TNewDirectoryListBox(QWidget* parent = nullptr);

    const std::string& Directory() const { return tree_.Directory(); }
    TNewPathLabel* DirLabel() const { return dirLabel_; }
    void SetDirLabel(TNewPathLabel* label);
    void SetDriveCombo(TNewDriveComboBox* combo) { driveCombo_ = combo; }

    // Goes to a folder; an error passes on (nothing changes then).
    virtual void GoToFolder(const std::string& path);
    virtual void NotifyChange();
    virtual void FillTree();
    void SelectDrive(char letter);
    std::string PathOfItem(int index) const { return tree_.PathOfItem(index); }
    const TFolderTree& Tree() const { return tree_; }

signals:
    void Change();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openSelected();

    TFolderTree tree_;
    TNewPathLabel* dirLabel_ = nullptr;
    TNewDriveComboBox* driveCombo_ = nullptr;
    bool inGoToFolder_ = false;
};

// A label that never sizes itself, shows "&" as it is, and shortens a path to its width.
class TNewPathLabel : public QWidget {
    Q_OBJECT
public:
    explicit TNewPathLabel(QWidget* parent = nullptr);
    void SetCaption(const std::string& caption);
    const std::string& Caption() const { return caption_; }
    // The text as it is painted at the current width.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string caption_;
};

class TNewGauge : public QWidget {
    Q_OBJECT
public:
    explicit TNewGauge(QWidget* parent = nullptr);

    bool ShowText = true;
    QColor ForeColor = QColor(0, 0, 128);  // navy
    QColor BackColor = Qt::white;
    void SetMinValue(int32_t value);
    void SetMaxValue(int32_t value);
    void SetProgress(int32_t value);
    void AddProgress(int32_t value);
    const TGaugeValues& Values() const { return values_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TGaugeValues values_;
};

// The sunken and raised edges of the system (EDGE_SUNKEN style 1, BDR_SUNKENOUTER style 5 …).
void DrawStyledEdge(QPainter& painter, const QRect& rect, int style);

}  // namespace zuv::setup
