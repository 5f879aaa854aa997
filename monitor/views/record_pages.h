#pragma once
// The pages the overview and the archive window share: the connection list with its totals,
// the state-change list, and the launcher of the charts; both lists print through TTisk. The
// overview reads the live record files, the archive window their archives.
#include <QObject>
#include <QWidget>
#include <string>
#include <vector>

#include "monitor/layout/form_settings.h"
#include "monitor/print/tisk.h"
#include "monitor/records/grid.h"

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QWidget;

namespace zuv {

class TGridModel;

// The object names of the three pages in the owning window's form.
struct TRecordPageNames {
    const char* connections;
    const char* states;
    const char* charts;
};

class TRecordPages : public QObject {
    Q_OBJECT
public:
    TRecordPages(QWidget* window, QTabWidget* pages, bool archive, const TRecordPageNames& names);

    // Fills the three connection combos: "Všechna připojení" and the entries, item 0 chosen;
    // empty without entries.
    void FillCombos(const std::vector<std::string>& entries);

    void Button3Click();  // connection list and totals
    void Button4Click();  // state-change list
    void Button2Click();  // chart window
    void Button5Click();  // print the connection list
    void Button6Click();  // print the state-change list

    QDateEdit *FromDate, *ToDate, *DateFrom, *DateTo, *FromRecord, *ToRecord;
    QComboBox *ComboBox3, *ComboBox4, *ComboBox2;
    QPushButton *Button3, *Button4, *Button2, *Button5, *Button6;
    QTableView *StrGrid1, *StrGrid2;
    QLineEdit *Edit6, *Edit7, *Edit8;
    QButtonGroup* GrafGroup;
    TGridData Grid1, Grid2;
    TTisk Tisk1;

private:
    void PrintGrid(const TGridData& grid, QTableView* view, const std::vector<TAlignment>& cellAlignments,
                   const std::string& header, const std::vector<std::string>& bottom);

    QWidget* window_;
    bool archive_;
    TGridModel *model1_, *model2_;
};

// A window holding the record pages; its layout keeps the column widths of both lists.
class TRecordGridsWindow : public QWidget, public TRecordGridsSettings {
    Q_OBJECT
public:
    using QWidget::QWidget;
    int ColumnCount(int grid) const override { return grid == 0 ? 7 : 4; }
    int ColumnWidth(int grid, int column) const override;
    void SetColumnWidth(int grid, int column, int width) override;

    TRecordPages* Records = nullptr;
};

// Restores a window's layout in its create handler; a failure goes to the application's error
// box. KeepWindowLayout saves it as the window goes away, passing a failure over.
void RestoreWindowLayout(QWidget* window);
void KeepWindowLayout(QWidget* window) noexcept;

// The entry filter of a connection combo: "*" for nothing or "Všechna připojení" chosen.
std::string EntryFilterOf(const QComboBox* combo);
// A date picker's day as a date-time.
double PickerDate(const QDateEdit* picker);
// A date picker showing the short date format, set to today.
QDateEdit* NewDatePicker(QWidget* parent, const char* name);

}  // namespace zuv
