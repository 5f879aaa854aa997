// The installer's windows over the wizard logic: the wizard's controls, the disk prompt and the
// progress gauge, driven as a user would, with the boxes answered by the scripted prompts.
// (The one QApplication of the test program comes from tests/layout/qt_application.cpp.)
#include <QApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

#include "setup/wizard/dialogs.h"
#include "setup/wizard/diskprompt.h"
#include "setup/wizard/wizardform.h"
#include "tests/setup/setup_fixture.h"

using namespace zuv::setup;
namespace fs = std::filesystem;

namespace {

class WizardWindowTest : public zuvtest::SetupMachine {
protected:
    void SetUp() override {
        SetupMachine::SetUp();
        data_.Header.ProductTitle = "Zuv";
        data_.Header.VersionedTitle = "Zuv 1.0";
        data_.Header.DefaultTargetDir = "{pf}\\Zuv";
        data_.Header.DefaultMenuGroup = "Zuv";
        data_.Header.HeaderFlags = CatalogHeader::CreateTargetDir | CatalogHeader::OfferNoShortcuts;
        data_.ShortcutsWanted = true;
        fs::create_directories(DriveC("Program Files/Common Files"));
        fs::create_directories(DriveC("WINDOWS/Start Menu/Programs/Hry"));
        fs::create_directories(DriveC("WINDOWS/Start Menu/Programs/Zuv Nástroje"));
    }
    TWizardContext Context() {
        TWizardContext c;
        c.Data = &data_;
        c.ExpandPathVars = [](const std::string& s) { return s == "{pf}\\Zuv" ? "C:\\Program Files\\Zuv" : s; };
        c.CommonProgramsFolder = [] { return std::string("C:\\WINDOWS\\Start Menu\\Programs"); };
        c.PostStepMessage = [this] { ++posted_; };
        return c;
    }
    TSetupData data_;
    int posted_ = 0;
};

TEST_F(WizardWindowTest, PagesTestTheFolderAndGroupAndEndOnInstall) {
    TWizardForm form(Context());
    form.show();
    EXPECT_EQ(form.windowTitle(), "Vítejte");
    EXPECT_FALSE(form.BackButton->isVisible());
    // The folder list stands in the default's parent; DirEdit holds the default.
    EXPECT_EQ(form.DirEdit->text(), "C:\\Program Files\\Zuv");
    EXPECT_EQ(form.DirList->Directory(), "C:\\Program Files");

    form.NextButton->click();
    EXPECT_EQ(form.windowTitle(), "Vyberte cílový adresář");
    EXPECT_EQ(form.Notebook2->currentIndex(), 1);
    // A double click in the list goes there; DirEdit follows with the default's last part.
    form.DirList->GoToFolder("C:\\Program Files\\Common Files");
    EXPECT_EQ(form.DirEdit->text(), "C:\\Program Files\\Common Files\\Zuv");

    form.DirEdit->setText("C:\\");
    form.NextButton->click();
    EXPECT_EQ(form.windowTitle(), "Vyberte cílový adresář");  // refused, the page stays
    EXPECT_NE(JournalLines("BOX").back().find("Musíte zadat celou cestu"), std::string::npos);
    form.DirEdit->setText("C:\\Zuv\\");
    form.NextButton->click();
    EXPECT_EQ(form.windowTitle(), "Vyberte programovou skupinu");
    EXPECT_EQ(form.Logic().DirEdit, "C:\\Zuv");

    // Typing a group selects its line without regard to case; a click copies a line back.
    ASSERT_EQ(form.GroupList->count(), 2);
    form.GroupEdit->setText("zuv nástroje");
    EXPECT_EQ(form.GroupList->currentRow(), 1);
    form.GroupList->setCurrentRow(0);
    EXPECT_EQ(form.GroupEdit->text(), "Hry");
    // The check box for no shortcuts disables the group and lets any text pass.
    EXPECT_TRUE(form.NoIconsCheck->isVisible());
    form.NoIconsCheck->setChecked(true);
    EXPECT_FALSE(form.GroupEdit->isEnabled());
    EXPECT_FALSE(form.GroupList->isEnabled());
    EXPECT_TRUE(form.GroupList->selectedItems().isEmpty());
    form.NoIconsCheck->setChecked(false);
    form.GroupEdit->setText("..\\Po spuštění");
    form.NextButton->click();
    EXPECT_EQ(form.windowTitle(), "Vyberte programovou skupinu");
    form.GroupEdit->setText("\\Zuv\\\\Nástroje\\");
    form.NextButton->click();
    EXPECT_EQ(form.GroupEdit->text(), "Zuv\\Nástroje");
    EXPECT_EQ(form.windowTitle(), "Instalace je připravena");
    EXPECT_EQ(form.NextButton->text(), "&Instalovat");

    int closed = 0;
    QObject::connect(&form, &TWizardForm::Closed, [&] { ++closed; });
    form.NextButton->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.HiddenMark);
    EXPECT_EQ(closed, 0);  // the step ended; the window did not quit
    EXPECT_EQ(posted_, 1);
    EXPECT_EQ(JournalLines("BOX").size(), 2u);  // no question to quit on the way out

    // Step 3: the finished page with the restart question.
    form.ShowFinished(true, false);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), "Instalace je dokončena");
    EXPECT_TRUE(form.YesRadio->isVisible());
    EXPECT_FALSE(form.ShowReadmeCheck->isVisible());
    EXPECT_FALSE(form.CancelButton->isVisible());
    form.NoRadio->setChecked(true);
    form.NextButton->click();
    EXPECT_FALSE(form.Logic().YesRadio);
    EXPECT_EQ(posted_, 2);
}

// The group page under the older shell, as the user types a group and presses Next: what
// Program Manager's quoted fields carry is taken, the forbidden characters are refused with
// their box and the page stays.
TEST_F(WizardWindowTest, GroupPageOnTheOlderShellRefusesOnlyTheForbiddenCharacters) {
    struct Case {
        const char* name;
        const char* typed;
        bool accepted;
    };
    const Case cases[] = {
        {"brackets", "Zuv [1]", true},
        {"brackets round the name", "[Zuv]", true},
        {"brackets the wrong way round", "Zuv ][", true},
        {"parentheses", "Zuv (1)", true},
        {"other signs", "Zuv; #1 & 'x' = 100% + {a}", true},
        {"slash", "Zuv/1", false},
        {"colon", "Zuv:1", false},
        {"asterisk", "Zuv*", false},
        {"question mark", "Zuv?", false},
        {"double quote", "Zuv \"1\"", false},
        {"less-than sign", "Zuv <1>", false},
        {"vertical bar", "Zuv|1", false},
        {"comma", "Zuv, 1", false},
        {"backslash inside", "Zuv\\Tools", false},
    };
    const std::string refusal = "BOX\tError\twarning\tOK\tNázev skupiny nemůže obsahovat žádný z následujících "
                                "znaků:\\r\\n\\r\\n/ : * ? \" < > | , \\\\\tOK";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boot("[System]\nVersion=3.51\n");
        fs::create_directories(DriveC("Program Files"));
        TWizardForm form(Context());
        form.show();
        QTest::mouseClick(form.NextButton, Qt::LeftButton);
        QTest::mouseClick(form.NextButton, Qt::LeftButton);
        ASSERT_EQ(form.windowTitle().toStdString(), "Vyberte programovou skupinu");
        form.GroupEdit->setFocus();
        QTest::keyClick(form.GroupEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(form.GroupEdit, Qt::Key_Delete);
        QTest::keyClicks(form.GroupEdit, c.typed);
        ASSERT_EQ(form.GroupEdit->text().toStdString(), c.typed);
        QTest::mouseClick(form.NextButton, Qt::LeftButton);
        EXPECT_EQ(form.windowTitle().toStdString(), c.accepted ? "Instalace je připravena" : "Vyberte programovou skupinu");
        EXPECT_EQ(form.Logic().GroupEdit, c.typed);
        const auto boxes = JournalLines("BOX");
        EXPECT_EQ(boxes, c.accepted ? std::vector<std::string>{} : std::vector<std::string>{refusal});
    }
}

TEST_F(WizardWindowTest, ClosingAsksToQuitAndStaysOpenOnNo) {
    TWizardForm form(Context());
    int closed = 0;
    QObject::connect(&form, &TWizardForm::Closed, [&] { ++closed; });
    form.show();
    prompts_->addAnswer("Ukončit instalaci?", "No");
    form.CancelButton->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(closed, 0);
    prompts_->addAnswer("Ukončit instalaci?", "Yes");
    form.CancelButton->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(JournalLines("BOX").size(), 2u);
    EXPECT_EQ(posted_, 0);
}

TEST_F(WizardWindowTest, DiskPromptKeepsOpenUntilTheFolderHoldsThePartFile) {
    fs::create_directories(DriveC("DISK2"));
    zuvtest::WriteFile(DriveC("DISK2/SETUP.2"), "x");
    InstallDiskPromptWindow();
    std::vector<std::string> seen;
    // The prompt runs modally; timers act as the user inside its event loop.
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<TNewDiskForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        seen.push_back(form->windowTitle().toStdString());
        seen.push_back(form->PathEdit->text().toStdString());
        form->OKButton->click();  // C:\ does not hold SETUP.2: refused, still open
        seen.push_back(form->isVisible() ? "open" : "closed");
        form->PathEdit->setText("  C:\\DISK2 ");
        form->OKButton->click();
    });
    std::string folder = "C:\\";
    EXPECT_TRUE(AskForDisk(2, "SETUP.2", folder));
    SetDiskPromptWindow({});
    EXPECT_EQ(folder, "C:\\DISK2\\");
    EXPECT_EQ(seen, (std::vector<std::string>{"Instalace vyžaduje další disketu", "C:\\", "open"}));
    auto boxes = JournalLines("BOX");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "BOX\tError\twarning\tOK\tSoubor \"SETUP.2\" nelze najít v \"C:\\\\\". Prosím vložte správný "
                        "disk nebo vyberte jiný složku.\tOK");
}

TEST_F(WizardWindowTest, GaugeShowsHalfNavyOnWhiteAndHalfWhiteOnNavy) {
    TNewGauge gauge;
    gauge.resize(204, 24);
    gauge.SetProgress(50);
    const QImage image = gauge.grab().toImage();
    // The bar fills the left half of the inner area; the rest is white.
    EXPECT_EQ(image.pixelColor(10, 4), QColor(0, 0, 128));
    EXPECT_EQ(image.pixelColor(193, 4), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(101, 20), QColor(0, 0, 128));
    EXPECT_EQ(image.pixelColor(103, 20), QColor(Qt::white));
    // The text "50 %" straddles the edge: drawn light on the bar and in navy beside it (its
    // smoothed edges mix the two colours).
    int lightInBar = 0, darkInRest = 0;
    for (int x = 60; x < 102; ++x)
        for (int y = 4; y < 20; ++y) lightInBar += image.pixelColor(x, y).red() > 64;
    for (int x = 102; x < 150; ++x)
        for (int y = 4; y < 20; ++y) {
            const QColor c = image.pixelColor(x, y);
            darkInRest += c.red() < 192 && c.blue() > c.red();
        }
    EXPECT_GT(lightInBar, 0);
    EXPECT_GT(darkInRest, 0);
    // Equal limits: "0 %" and no bar.
    gauge.SetMaxValue(0);
    const QImage empty = gauge.grab().toImage();
    EXPECT_EQ(empty.pixelColor(10, 4), QColor(Qt::white));
    EXPECT_EQ(gauge.Values().Text(), "0 %");
}

TEST_F(WizardWindowTest, PathLabelShortensToItsWidth) {
    TNewPathLabel label;
    label.resize(150, 16);
    label.SetCaption("C:\\Program Files\\Company\\Application\\file.exe");
    const QString shown = label.ShownText();
    EXPECT_TRUE(shown.startsWith("C:\\...\\") || shown.startsWith("...\\")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("\\file.exe"));
    EXPECT_LE(QFontMetrics(label.font()).horizontalAdvance(shown), 150);
    label.resize(1000, 16);
    EXPECT_EQ(label.ShownText(), "C:\\Program Files\\Company\\Application\\file.exe");
}

}  // namespace
