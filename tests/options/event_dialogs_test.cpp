// The sound, notice-text and bar-settings dialogs, and the bar's docking choices surviving a
// restart through its layout.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>

#include "monitor/options/event_dialogs.h"
#include "tests/options/options_fixture.h"

using namespace zuv;

namespace {

class EventDialogsTest : public zuvtest::OptionsFixture {
protected:
    void SetUp() override {
        AddEntries({"Praha"});
        Start("[Setting]\r\nOneTarif=0\r\nSaveFormsPosition=1\r\nSoundLimit=limit.wav\r\nMessageOdpojeni=Konec\r\n");
    }
};

}  // namespace

TEST_F(EventDialogsTest, SoundDialogWarnsOfMissingFilesAndStoresWhatWasTyped) {
    // The file only needs to exist for row 1 to count as existing, so four bytes of content are
    // enough.
    const std::string wav = (program / "pripojeni.wav").string();
    zuvtest::WriteFile(wav, "RIFF");
    auto* form = new TSoundForm(nullptr);
    EXPECT_EQ(form->Edits[2]->text().toStdString(), "limit.wav");
    form->Edits[0]->setText(QString::fromStdString(wav));
    form->Edits[1]->setText("");
    form->Edits[3]->setText("/nikde/konec.wav");
    // Rows count from 1 while Edits counts from 0: row 1 is Edits[0], row 2 is Edits[1] and row 4
    // is Edits[3], matching the three boxes set above.
    struct Case {
        int row;
        bool play;
        std::vector<std::string> kinds;  // journal kinds it leaves
    };
    const Case cases[] = {
        {1, false, {}},        {1, true, {"SOUND"}},  // an existing file plays
        {2, false, {}},        {2, true, {}},         // an empty box: no warning, nothing plays
        {4, false, {"BOX"}},   {4, true, {"BOX"}},    // a missing file warns and stays
    };
    for (const Case& c : cases) {
        // Clearing before each call means the kinds compared below come from that single call.
        Journal().clear();
        if (c.play) form->PlayClick(c.row);
        else form->EditExit(c.row);
        std::vector<std::string> kinds;
        // The kind is the text before the first tab; a line without a tab gives npos, and substr
        // then keeps the whole line.
        for (const auto& l : Journal().lines()) kinds.push_back(l.substr(0, l.find('\t')));
        EXPECT_EQ(kinds, c.kinds) << c.row << (c.play ? " play" : " exit");
    }
    // After the loop the journal holds only the last case, so the first BOX line is the warning
    // from row 4.
    EXPECT_NE(Lines("BOX").at(0).find("Uvedený soubor neexistuje"), std::string::npos);
    // Button5Click stores every box and closes the form; once Settle has run, SoundForm is null
    // and form must not be used again.
    form->Button5Click();
    Settle();
    EXPECT_EQ(SoundForm, nullptr);
    EXPECT_EQ(desk->Setting.SoundPripojeni, wav);
    EXPECT_EQ(desk->Setting.SoundOdpojeni, "");
    EXPECT_EQ(desk->Setting.SoundImpuls, "/nikde/konec.wav");
    // Edits[2] was never changed, so SoundLimit keeps the value preloaded by SetUp.
    EXPECT_EQ(desk->Setting.SoundLimit, "limit.wav");
}

TEST_F(EventDialogsTest, NoticeTextDialogAppliesOrCancels) {
    auto* form = new TMessageForm(nullptr);
    EXPECT_EQ(form->Edits[1]->text().toStdString(), "Konec");
    form->Edits[0]->setText("Jsme připojeni");
    form->Edits[1]->setText("Odpojeno");
    // Closing without Button1Click discards the edits, so MessagePripojeni stays empty.
    form->close();
    Settle();
    EXPECT_EQ(desk->Setting.MessagePripojeni, "");
    // The second form starts again from the stored settings, so Edits[1] still shows "Konec" and
    // storing it leaves MessageOdpojeni unchanged.
    form = new TMessageForm(nullptr);
    form->Edits[0]->setText("Jsme připojeni");
    form->Edits[3]->setText("Impuls končí");
    form->Button1Click();
    Settle();
    EXPECT_EQ(desk->Setting.MessagePripojeni, "Jsme připojeni");
    EXPECT_EQ(desk->Setting.MessageOdpojeni, "Konec");
    EXPECT_EQ(desk->Setting.MessageImpuls, "Impuls končí");
}

TEST_F(EventDialogsTest, BarSettingsReadAndSetTheBar) {
    // The bar is hidden: the auto-hide choice goes to Hidden for its next showing.
    auto* form = new TConnectionsSettingForm(nullptr);
    // FormActivate loads the bar's current state into the controls; the asserts below check what
    // it reads.
    form->FormActivate();
    EXPECT_TRUE(form->RadioButton4->isChecked());
    EXPECT_TRUE(form->RadioButton1->isChecked());
    EXPECT_TRUE(form->CheckBox4->isChecked());
    EXPECT_EQ(form->Label1->text().toStdString(), "Čas animace: 300 ms");
    form->RadioButton2->setChecked(true);
    form->CheckBox3->setChecked(false);
    form->CheckBox4->setChecked(false);
    form->TrackBar->setValue(1200);
    // Label1 follows the slider as soon as its value changes, without waiting for Button1Click.
    EXPECT_EQ(form->Label1->text().toStdString(), "Čas animace: 1200 ms");
    // Unticking CheckBox3 must show up in Hidden, while AutoHide() keeps the value captured here.
    const bool autoHideBefore = bar->AutoHide();
    form->Button1Click();
    EXPECT_EQ(bar->Edge(), abeBottom);
    EXPECT_FALSE(bar->Hidden);
    EXPECT_EQ(bar->AutoHide(), autoHideBefore);
    EXPECT_FALSE(bar->SlideEffect);
    EXPECT_EQ(bar->SlideTime, 1200);

    // Floating: only the edge changes, and the docking controls are disabled.
    form->RadioButton3->setChecked(true);
    // This is called directly so that the docking controls are disabled before the asserts that
    // follow.
    form->DockChoiceClick();
    EXPECT_FALSE(form->TrackBar->isEnabled());
    EXPECT_FALSE(form->RadioButton1->isEnabled());
    // While floating, the slider and CheckBox4 are ignored: SlideTime stays at 1200 and
    // SlideEffect stays false.
    form->TrackBar->setValue(500);
    form->CheckBox4->setChecked(true);
    form->Button1Click();
    EXPECT_EQ(bar->Edge(), abeFloat);
    EXPECT_EQ(bar->SlideTime, 1200);
    EXPECT_FALSE(bar->SlideEffect);
    // Reactivating the form reads abeFloat back as RadioButton3.
    form->FormActivate();
    EXPECT_TRUE(form->RadioButton3->isChecked());
    form->close();
    Settle();
}

TEST_F(EventDialogsTest, TheBarsDockingChoicesSurviveARestart) {
    bar->SetEdge(abeBottom);
    bar->SlideEffect = false;
    bar->SlideTime = 800;
    // Destroying the bar writes its layout, and abeBottom is stored in Zuv.ini as "3".
    bar.reset();  // saves the layout
    EXPECT_EQ(zuv::TIniFile((program / "Zuv.ini").string()).ReadString("ConnectionsForm", "Edge", ""), "3");
    // A new bar reads back the layout the previous bar saved.
    bar = std::make_unique<TConnectionsForm>();
    EXPECT_EQ(bar->Edge(), abeBottom);
    EXPECT_FALSE(bar->SlideEffect);
    EXPECT_EQ(bar->SlideTime, 800);

    // Values no bar can take read as the designed ones.
    bar.reset();
    TIniFile ini((program / "Zuv.ini").string());
    ini.WriteString("ConnectionsForm", "Edge", "0");
    ini.WriteString("ConnectionsForm", "SlideTime", "99999");
    bar = std::make_unique<TConnectionsForm>();
    // An Edge of "0" reads as abeTop, and a SlideTime of 99999 reads as 2000.
    EXPECT_EQ(bar->Edge(), abeTop);
    EXPECT_EQ(bar->SlideTime, 2000);
}
