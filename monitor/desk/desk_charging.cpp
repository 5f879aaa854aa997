// Connection events and charging: per-entry set-up, state changes, counting start, every
// impulse, the impulse warning, limits and disconnection.
#include <QTreeWidget>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "monitor/bar/connections_form.h"
#include "monitor/desk/desk.h"
#include "monitor/records/pricing.h"
#include "monitor/records/records.h"
#include "monitor/records/tarif.h"
#include "platform/base/clock.h"
#include "platform/base/format.h"
#include "platform/base/paths.h"
#include "platform/base/prompts.h"

namespace zuv {

namespace {

// Seconds of an automatic hang-up's countdown when no notice window shows it.
constexpr uint32_t kSilentHangUpMs = 10'000;

TConnectionTimes TimesOf(const TCallToken& call) {
    return TConnectionTimes{call.Item()->EntryName(), call.StartTime(), call.EndTime()};
}

TLiveGrid* Grid() { return ConnectionsForm ? &ConnectionsForm->StrGrid : nullptr; }

int RowOf(const std::string& entryName) {
    TLiveGrid* grid = Grid();
    return grid ? grid->FindRow(entryName) : -1;
}

// "0:m:s" of the seconds the call ran before counting started.
std::string ConnectTimeText(int seconds) {
    return "0:" + std::to_string(seconds / 60) + ":" + std::to_string(seconds % 60);
}

}  // namespace

void TDesk::InitConnections() {
    // The set-up is done whole (the sums written and read back) before the boxes of the sums
    // file wait: a poll inside them that sets the entries up again finds nothing half done.
    TPutOffReports reports;
    // 1. Entry nodes of the tree.
    if (QTreeWidgetItem* node = ConnectionsNode()) {
        while (node->childCount() > 0) delete node->takeChild(node->childCount() - 1);
    }
    // 2. Warning timers. A call that still counts in the same item keeps its armed timer.
    std::vector<std::pair<const TRasConnection*, std::unique_ptr<TTimer>>> armed;
    for (size_t i = 0; i < ImpulsWarningTimers.size() && i < ImpulsWarningOwners.size(); ++i) {
        const TRasConnection* owner = ImpulsWarningOwners[i];
        const int now = RasConnectionsList.IndexOf(owner);
        if (ImpulsWarningTimers[i]->Enabled() && now >= 0 && owner->Connected)
            armed.emplace_back(owner, std::move(ImpulsWarningTimers[i]));
    }
    ImpulsWarningOwners.clear();
    while (!ImpulsWarningTimers.empty()) ImpulsWarningTimers.pop_back();
    // 3. Keep what the sums gained since start: the reload below reads the file.
    if (!Sums.empty()) {
        SaveSums(Sums);
        Sums.clear();
    }
    // 4. Per entry: node, handlers, warning timer, sums.
    for (int i = 0; i < RasConnectionsList.Count(); ++i) {
        TRasConnection* c = RasConnectionsList.Items(i);
        if (QTreeWidgetItem* node = ConnectionsNode()) {
            auto* item = new QTreeWidgetItem(node, QStringList(QString::fromStdString(c->EntryName())));
            item->setIcon(0, node->icon(0));
        }
        c->OnStatusChange = [this](TRasConnection* x, const std::string& s) { ConnStatusChange(x, s); };
        c->OnDisconnected = [this](TRasConnection* x) { ConnDisconnected(x); };
        c->OnConnected = [this](TRasConnection* x) { ConnConnected(x); };
        c->OnLimit = [this](TRasConnection* x) { ConnLimit(x); };
        c->OnImpulsLimit = [this](TRasConnection* x) { ConnImpulsLimit(x); };
        auto kept = std::find_if(armed.begin(), armed.end(), [c](const auto& a) { return a.first == c; });
        if (kept != armed.end()) {
            ImpulsWarningTimers.push_back(std::move(kept->second));
        } else {
            auto timer = std::make_unique<TTimer>();
            timer->SetInterval(static_cast<uint32_t>(std::max(Setting.ImpulsTime, 0)) * 1000u);
            timer->OnTimer = [this](TTimer* t) { ImpulsWarningTimerTick(t); };
            ImpulsWarningTimers.push_back(std::move(timer));
        }
        ImpulsWarningOwners.push_back(c);
        Sums.emplace_back(c->EntryName(), "", 0, 0, 0, 0);
    }
    // 5. Running sums.
    LoadSums(Sums);
    reports.Show();
}

void TDesk::ConnStatusChange(TRasConnection* c, const std::string& status) {
    const std::string name = c->EntryName();
    const TCallToken call(c);
    const bool connected = c->State == RASCS_Connected;
    // The state is written whole (its record, the row, the status line, the flat rate) before
    // anything waits: a change told inside the torn record file's box or the mail check then
    // comes after this one everywhere.
    TPutOffReports reports;
    AppendStateChangeRecord(name, c->GetStateText());
    int row = RowOf(name);
    if (TLiveGrid* grid = Grid()) {
        if (row >= 0) grid->SetCell(5, row, status);
        else row = grid->AddRow({name, "", "", "", "", status});
    }
    if (ConnectionsForm) ConnectionsForm->SetStatusText(name + " - " + status);
    if (connected) {
        TarifHeader header;
        LoadTarif(1, nullptr, header, TTarifName::For(Setting.OneTarif, name));
        if (!header.Unlimited && row >= 0) {
            Grid()->SetObject(2, row, header.FreeMinutes);
            Grid()->SetObject(3, row, std::nearbyint(header.PricePerExtraMinute * 100));
        }
    }
    reports.Show();
    if (connected && SettingMail.Kontrola && call.StillCounting()) MailWatcherConnectionUp(call);
}

void TDesk::ConnConnected(TRasConnection* c) {
    if (ending_) {
        StopCounting(c);
        return;
    }
    const std::string name = c->EntryName();
    const TCallToken call(c);
    // The first impulse is taken whole (its price, the next impulse's period, the row, "Tmp.dat",
    // the warning) before the pricing's box is shown: what runs inside the box finds the call
    // begun, and the next impulse falls due as the step set it.
    TPutOffReports reports;
    int length = 0;
    double price = 0;
    GetImpulsLength(name, length, price);
    // The first impulse less the time the call ran before; beyond an int it is refused as a
    // negative one is (error 14).
    const int64_t first = int64_t{length} - Setting.TimeForConnection;
    if (first > INT_MAX) RaiseRasConnectionError(14);
    c->SetImpulsLimit(first < INT_MIN ? -1 : static_cast<int>(first));
    if (ConnectionsForm) ConnectionsForm->ImpulsLength = c->ImpulsLimit();
    if (TLiveGrid* grid = Grid()) {
        int row = RowOf(name);
        if (row < 0) row = grid->AddRow({name, "", "", "", "", c->GetStateText()});
        grid->SetObject(1, row, c->ImpulsLimit());
        grid->SetCell(1, row, "1");
        grid->SetCell(2, row, FloatToStr(price));
        grid->SetCell(3, row, "0");
        grid->SetCell(4, row, ConnectTimeText(Setting.TimeForConnection));
        grid->SetObject(4, row, c->StartTime);
    }
    WriteConnectionRecord(TimesOf(call), 1, true, price, Setting.TimeForConnection);
    ArmImpulsWarning(c);
    reports.Show();
    if (!call.StillCounting()) return;
    // "Oznámit připojení" selects the connection's notice and sound.
    if (Setting.CheckConnection && Setting.GetSound) PlayEventSound(TEventSound::Connection, Setting.SoundPripojeni);
    if (Setting.CheckConnection && Setting.GetMessage)
        ShowInfoMessage(call, Setting.MessagePripojeni, false, true, price, false);
}

void TDesk::ConnImpulsLimit(TRasConnection* c) {
    const std::string name = c->EntryName();
    const TCallToken call(c);
    // The impulse is taken whole (counted, the next one's period set, "Tmp.dat" rewritten, the
    // warning armed) before the pricing's box is shown. The impulse timer runs on inside the box:
    // it finds this impulse counted, and after a time without a tariff (a period of 0) no further
    // impulse falls due.
    TPutOffReports reports;
    int length = 0;
    double price = 0;
    GetImpulsLength(name, length, price);
    c->SetImpulsLimit(length);
    if (ConnectionsForm) ConnectionsForm->ImpulsLength = c->ImpulsLimit();
    int count = 1;
    double amount = price;
    if (TLiveGrid* grid = Grid()) {
        int row = RowOf(name);
        if (row >= 0) {
            grid->SetObject(1, row, c->ImpulsLimit());
            const std::string countText = grid->Cell(1, row);
            count = countText.empty() ? 1 : StrToInt(countText) + 1;
            const std::string amountText = grid->Cell(2, row);
            amount = amountText.empty() ? price : StrToFloat(amountText) + price;
            grid->SetCell(1, row, std::to_string(count));
            grid->SetCell(2, row, FloatToStr(amount));
        } else {
            row = grid->AddRow({name, "1", FloatToStr(price), "0", ConnectTimeText(Setting.TimeForConnection),
                                c->GetStateText()});
            grid->SetObject(1, row, c->ImpulsLimit());
            grid->SetObject(4, row, c->StartTime);
        }
    }
    WriteConnectionRecord(TimesOf(call), count, true, amount, Setting.TimeForConnection);
    ArmImpulsWarning(c);
    reports.Show();
}

void TDesk::ArmImpulsWarning(TRasConnection* c) {
    const int index = RasConnectionsList.IndexOf(c);
    if (index < 0 || index >= static_cast<int>(ImpulsWarningTimers.size())) return;
    const long long ms = (static_cast<long long>(c->ImpulsLimit()) - Setting.ImpulsTime) * 1000;
    if (ms <= 0 || ms > UINT32_MAX) return;
    TTimer& timer = *ImpulsWarningTimers[static_cast<size_t>(index)];
    timer.SetInterval(static_cast<uint32_t>(ms));
    timer.SetEnabled(true);
}

void TDesk::ImpulsWarningTimerTick(TTimer* timer) {
    int index = -1;
    for (size_t i = 0; i < ImpulsWarningTimers.size(); ++i)
        if (ImpulsWarningTimers[i].get() == timer) index = static_cast<int>(i);
    // Off before the sound and the notice wait: an impulse meanwhile re-arms it for the next
    // one, and a set-up of the entries meanwhile may free it.
    timer->SetEnabled(false);
    if (index < 0 || index >= RasConnectionsList.Count()) return;
    const TCallToken call(RasConnectionsList.Items(index));
    if (!call.StillCounting()) return;
    // "Oznámit konec impulsu" selects the warning before each impulse.
    if (Setting.CheckImpuls && Setting.GetSound) PlayEventSound(TEventSound::Impulse, Setting.SoundImpuls);
    if (Setting.CheckImpuls && Setting.GetMessage && call.StillCounting()) {
        double price = 0;
        int count = 0;
        TarifHeader header;
        GetCurrentCost(call, price, count, header, false);
        ShowInfoMessage(call, Setting.MessageImpuls, true, true, price, false);
    }
}

void TDesk::ConnLimit(TRasConnection* c) {
    // Each step below may wait; the steps after it are for the call that reached the limit only.
    const TCallToken call(c);
    if (Setting.GetSound) PlayEventSound(TEventSound::Limit, Setting.SoundLimit);
    if (!call.StillCounting()) return;
    double price = 0;
    int count = 0;
    TarifHeader header;
    if (Setting.GetMessage) GetCurrentCost(call, price, count, header, false);
    if (!call.StillCounting()) return;
    if (Setting.LimitWarning && Setting.GetMessage)
        ShowInfoMessage(call, Setting.MessageLimit, true, true, price, false);
    if (!call.StillCounting()) return;
    if (Setting.LimitWarningAndDisconnecting) {
        // The notice counts down and hangs up; without notices the same countdown runs unseen.
        if (Setting.GetMessage) ShowInfoMessage(call, Setting.MessageLimit, true, true, price, true);
        else ScheduleSilentHangUp(c);
    }
    if (!call.StillCounting()) return;
    if (Setting.LimitDisconnecting) {
        if (Setting.GetMessage) ShowInfoMessage(call, Setting.MessageLimit, false, true, price, false);
        if (call.StillCounting()) c->HangUp();
    }
}

void TDesk::ScheduleSilentHangUp(TRasConnection* c) {
    // Countdowns that have run out are dropped here, never from inside their own handler.
    std::erase_if(PendingHangUps, [](const auto& t) { return !t->Enabled(); });
    const std::string name = c->EntryName();
    const HRASCONN handle = c->RasHandle;
    auto timer = std::make_unique<TTimer>();
    timer->SetInterval(kSilentHangUpMs);
    timer->OnTimer = [this, name, handle](TTimer* self) {
        self->SetEnabled(false);
        // Only the call that reached the limit is hung up, never a later one of the entry.
        if (TRasConnection* x = RasConnectionsList.FindByName(name); x && handle != 0 && x->RasHandle == handle)
            x->HangUp();
    };
    timer->SetEnabled(true);
    PendingHangUps.push_back(std::move(timer));
}

void TDesk::ConnDisconnected(TRasConnection* c) {
    const std::string name = c->EntryName();
    const TCallToken call(c);
    const bool counted = call.StartTime() != 0 && call.EndTime() != 0;
    // The end is settled before anything waits (a box, the sound, the notice): the call priced,
    // its row cleared, the sums, its record, "Tmp.dat" gone, its warning and the mail watcher's
    // timer off. A program ended inside the waits leaves the call recorded once, and a new call
    // of the entry begun inside them owns the row, the warning, "Tmp.dat" and the watcher.
    TPutOffReports reports;
    double price = 0;
    if (counted) {
        int count = 0;
        TarifHeader header;
        GetCurrentCost(call, price, count, header, true);
        if (TLiveGrid* grid = Grid()) {
            if (const int row = RowOf(name); row >= 0) {
                for (int col = 1; col <= 4; ++col) {
                    grid->SetCell(col, row, "");
                    grid->SetObject(col, row, std::nullopt);
                }
            }
        }
        for (TSuma& sum : Sums) {
            if (sum.EntryName != name) continue;
            if (sum.Since.empty()) sum.Since = DateToStr(Now());
            sum.TotalTime += ConnectionDuration(call);
            sum.TotalImpulses += count;
            sum.TotalCost += price;
            RecomputeOverFlatCost(sum, header);
            break;
        }
        WriteConnectionRecord(TimesOf(call), count, false, price, Setting.TimeForConnection);
        // Only a recorded end removes it, so a failed dial of one entry never deletes the
        // recovery record of another call.
        std::remove(ProgramFile(kTmpFile).c_str());
    }
    DisarmImpulsWarning(c);
    MailWatcherConnectionDown();
    reports.Show();
    // "Oznámit odpojení" selects the disconnection's notice and sound, given only while no new
    // call of the entry began inside the boxes just shown.
    if (!counted || !Setting.CheckDisconnection || !call.Current()) return;
    if (Setting.GetSound) PlayEventSound(TEventSound::Disconnection, Setting.SoundOdpojeni);
    if (Setting.GetMessage) ShowInfoMessage(call, Setting.MessageOdpojeni, false, true, price, false);
}

void TDesk::DisarmImpulsWarning(TRasConnection* c) {
    const int index = RasConnectionsList.IndexOf(c);
    if (index >= 0 && index < static_cast<int>(ImpulsWarningTimers.size()))
        ImpulsWarningTimers[static_cast<size_t>(index)]->SetEnabled(false);
}

void TDesk::PlayEventSound(TEventSound kind, const std::string& file) {
    bool& playing = soundPlaying_[static_cast<size_t>(kind)];
    if (playing) return;
    const TScopedFlag flag(playing);
    PlaySoundFile(file);
}

void TDesk::StopCounting(TRasConnection* c) {
    c->StopCounting();
    DisarmImpulsWarning(c);
}

void TDesk::GetCurrentCost(const TCallToken& call, double& price, int& count, TarifHeader& header, bool addSetupFee) {
    const std::string name = call.Item()->EntryName();
    LoadTarif(1, nullptr, header, TTarifName::For(Setting.OneTarif, name));
    if (TLiveGrid* grid = Grid()) {
        if (const int row = RowOf(name); row >= 0) {
            if (!grid->Cell(1, row).empty()) count = StrToInt(grid->Cell(1, row));
            if (!grid->Cell(2, row).empty()) price = StrToAmount(grid->Cell(2, row));
        }
    }
    if (addSetupFee && header.AddSetupFee &&
        DateTimeToMSecs(ConnectionDuration(call)) >= static_cast<int64_t>(header.SetupFeeDelay) * 1000)
        price += header.SetupFee;
}

TDateTime TDesk::ConnectionDuration(const TCallToken& call) const {
    return zuv::ConnectionDuration(call.StartTime(), call.EndTime(), Setting.TimeForConnection);
}

bool TDesk::TarifFilesExist() const {
    if (Setting.OneTarif) return TarifFileExists(TTarifName::CommonTarif());
    bool all = true;
    for (int i = 0; i < RasConnectionsList.Count(); ++i)
        if (!TarifFileExists(TTarifName::Entry(RasConnectionsList.Items(i)->EntryName()))) all = false;
    return all;
}

void TDesk::GetImpulsLength(const std::string& entryName, int& length, double& price) {
    TPricingContext context;
    context.OneTarif = Setting.OneTarif;
    context.TimeForConnection = Setting.TimeForConnection;
    if (const TRasConnection* c = RasConnectionsList.FindByName(entryName)) context.StartTime = c->StartTime;
    length = zuv::GetImpulsLength(price, entryName, Now(), context);
}

}  // namespace zuv
