#include "monitor/bar/connections_form.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "monitor/desk/desk.h"
#include "monitor/records/sums.h"
#include "platform/base/clock.h"
#include "platform/base/format.h"

namespace zuv {

TConnectionsForm* ConnectionsForm = nullptr;

struct TConnectionsForm::Impl {
    QTableWidget* table = nullptr;
    QLabel* status = nullptr;
    bool autoHide = true;
};

TConnectionsForm::TConnectionsForm(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), d_(new Impl) {
    ConnectionsForm = this;
    setObjectName("ConnectionsForm");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    d_->table = new QTableWidget(1, TLiveGrid::ColCount, this);
    d_->table->setObjectName("StrGrid");
    d_->table->horizontalHeader()->hide();
    d_->table->verticalHeader()->hide();
    d_->table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    d_->table->verticalHeader()->setDefaultSectionSize(20);
    d_->table->horizontalHeader()->setDefaultSectionSize(80);
    layout->addWidget(d_->table);
    d_->status = new QLabel(this);
    layout->addWidget(d_->status);
    StrGrid.OnChanged = [this](int row) {
        if (d_->table->rowCount() < StrGrid.RowCount()) d_->table->setRowCount(StrGrid.RowCount());
        for (int c = 0; c < TLiveGrid::ColCount; ++c) {
            auto* item = d_->table->item(row, c);
            if (!item) d_->table->setItem(row, c, item = new QTableWidgetItem);
            item->setText(QString::fromStdString(StrGrid.Cell(c, row)));
        }
    };
    for (int c = 0; c < TLiveGrid::ColCount; ++c)
        d_->table->setItem(0, c, new QTableWidgetItem(QString::fromStdString(StrGrid.Cell(c, 0))));
    Timer.SetInterval(1000);
    Timer.OnTimer = [this](TTimer*) { TimerTimer(); };
    setWindowTitle("Přehled připojení");
    resize(80 * TLiveGrid::ColCount, 20 * 2 + 30);
}

TConnectionsForm::~TConnectionsForm() {
    StrGrid.OnChanged = nullptr;
    if (ConnectionsForm == this) ConnectionsForm = nullptr;
    delete d_;
}

void TConnectionsForm::SetStatusText(const std::string& text) { d_->status->setText(QString::fromStdString(text)); }

std::string TConnectionsForm::StatusText() const { return d_->status->text().toStdString(); }

bool TConnectionsForm::AutoHide() const { return d_->autoHide; }

void TConnectionsForm::SetAutoHide(bool on) { d_->autoHide = on; }

void TConnectionsForm::TimerTimer() {
    const int timeForConnection = Desk ? Desk->Setting.TimeForConnection : 0;
    for (int row = 1; row < StrGrid.RowCount(); ++row) {
        // Elapsed time of the call.
        if (const auto start = StrGrid.Object(4, row)) {
            const TDateTime elapsed = Now() - (*start - timeForConnection / 86400.0);
            StrGrid.SetCell(4, row, TimeToStr(elapsed));
        }
        // Impulse countdown.
        if (const auto left = StrGrid.Object(1, row); left && *left > 0) StrGrid.SetObject(1, row, *left - 1);
        // Flat-rate amount of this connection.
        const auto perMinute = StrGrid.Object(3, row);
        if (!perMinute || *perMinute == 0 || !Desk) continue;
        const TSuma* sum = nullptr;
        for (const TSuma& s : Desk->Sums)
            if (s.EntryName == StrGrid.Cell(0, row)) sum = &s;
        if (!sum || StrGrid.Cell(4, row).empty()) continue;
        int h = 0, m = 0, s = 0;
        if (std::sscanf(StrGrid.Cell(4, row).c_str(), "%d:%d:%d", &h, &m, &s) != 3) continue;
        const int64_t e = ((h * 60LL + m) * 60 + s) * 1000;
        const int64_t t = DateTimeToMSecs(sum->TotalTime);
        const int64_t f = static_cast<int64_t>(StrGrid.Object(2, row).value_or(0)) * 60000;
        if (t + e <= f) continue;
        const int64_t chargeable = t > f ? e : t + e - f;
        const int64_t minutes = chargeable / 60000 + (chargeable % 60000 ? 1 : 0);
        StrGrid.SetCell(3, row, FormatFloat("0.00", *perMinute * static_cast<double>(minutes) * 0.01));
    }
}

}  // namespace zuv
