// Keyboard letters: every window's menus, buttons and boxes, in both shipped languages, have no
// two controls on the same Alt+letter; the main window's menus and commands all have one; the
// letters never show as "&" outside their controls (titles, the table, the chart's title). The
// help window too.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "lang/mnemonic.h"
#include "lang/ui/help_window.h"
#include "tests/ui/dialog_table.h"

namespace vq::test::mw {
namespace {

char16_t Letter(const QString& text) { return MnemonicOf(text.toStdU16String()); }

struct Scope {
    std::string name;
    std::vector<QString> texts;
};

// The scopes in which Alt+letter must be unique: the window itself (its menu bar's titles, its
// buttons, boxes, group titles and labels with a buddy) and each of its menus.
std::vector<Scope> ScopesOf(QWidget& window, const std::string& name) {
    std::vector<Scope> scopes;
    Scope own{name, {}};
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) own.texts.push_back(button->text());
    for (QGroupBox* group : window.findChildren<QGroupBox*>()) own.texts.push_back(group->title());
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->buddy()) own.texts.push_back(label->text());
    if (QMenuBar* bar = window.findChild<QMenuBar*>())
        for (QAction* action : bar->actions()) own.texts.push_back(action->text());
    scopes.push_back(own);
    for (QMenu* menu : window.findChildren<QMenu*>()) {
        Scope items{name + " / " + menu->title().toStdString(), {}};
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) items.texts.push_back(action->text());
        scopes.push_back(items);
    }
    return scopes;
}

void ExpectNoClash(const Scope& scope) {
    std::map<char16_t, QString> taken;
    for (const QString& text : scope.texts) {
        const char16_t letter = Letter(text);
        if (!letter) continue;
        const auto [at, fresh] = taken.emplace(letter, text);
        EXPECT_TRUE(fresh) << scope.name << ": \"" << text.toStdString() << "\" and \"" << at->second.toStdString()
                           << "\" share Alt+" << QString(QChar(letter)).toStdString();
    }
}

class Mnemonics : public ::testing::TestWithParam<const char*> {};

TEST_P(Mnemonics, NoWindowHasTwoControlsOnOneLetter) {
    DialogTable table(GetParam());
    MainWindow& f = table.form();
    ASSERT_EQ(f.captions.languageName, GetParam());
    for (const Scope& scope : ScopesOf(f, "main window")) ExpectNoClash(scope);
    for (const DialogCase& c : table.cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> dialog = c.make();
        c.open(*dialog, [&] {
            for (const Scope& scope : ScopesOf(*dialog, c.name)) ExpectNoClash(scope);
        });
    }
}

TEST_P(Mnemonics, MainWindowMenusAndCommandsHaveOneAndTitlesShowNone) {
    StartedWindow w;
    w.dir.write("lang_choosed", std::string(GetParam()) + "\r\n");
    w.start();
    MainWindow& f = *w.form;
    WriteSetFile(w.dir.file("set.meas"), GoodRecords(2));
    w.open("set.meas");
    for (QAction* action : f.menuBar()->actions())  // the blank spacers between the items excepted
        if (!action->text().trimmed().isEmpty()) EXPECT_NE(Letter(action->text()), 0) << action->text().toStdString();
    for (QMenu* menu : f.findChildren<QMenu*>())
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) EXPECT_NE(Letter(action->text()), 0) << action->text().toStdString();
    for (QAbstractButton* control : std::initializer_list<QAbstractButton*>{
             f.markAllBox, f.markGoodBox, f.markWrongBox, f.ratingSwitchBox, f.saveAsButton, f.exportButton,
             f.printButton, f.reportButton, f.exitButton})
        EXPECT_NE(Letter(control->text()), 0) << control->objectName().toStdString();

    // The menus show the keys of their items, the panel's controls theirs.
    EXPECT_EQ(f.openSetAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(f.helpIndexAction->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(QKeySequence(f.printButton->toolTip()), QKeySequence(Qt::CTRL | Qt::Key_P));
    EXPECT_EQ(QKeySequence(f.markAllBox->toolTip()), QKeySequence(Qt::CTRL | Qt::Key_A));

    // Outside the controls the letters do not show.
    f.ratingSwitchBox->click();
    for (const RowItem& item : f.rowItems(2)) EXPECT_EQ(item.text.find(u'&'), std::u16string::npos);
    EXPECT_FALSE(f.resultsGrid->accessibleName().contains(u'&'));
    f.livePreviewAction->setEnabled(true);
    EXPECT_FALSE(f.windowTitle().contains(u'&'));
    // The criteria row shows the menu item's caption without its letter.
    EXPECT_EQ(CriteriaRowText(u"&Criteria", f.wv).find(u'&'), std::u16string::npos);
    EXPECT_EQ(WithoutMnemonic(u"Save && &Close"), u"Save & Close");
    EXPECT_EQ(MnemonicOf(u"Save && &Close"), u'c');
    EXPECT_EQ(MnemonicOf(u"R&&D"), 0);
}

TEST_P(Mnemonics, DialogTitlesShowNoLetter) {
    DialogTable table(GetParam());
    for (const DialogCase& c : table.cases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> dialog = c.make();
        c.open(*dialog, [&] { EXPECT_FALSE(dialog->windowTitle().contains(u'&')) << dialog->windowTitle().toStdString(); });
    }
}

// The help window is not modal, so it stands outside the table of dialogs: opened by the help
// command, in the language of the run.
TEST_P(Mnemonics, HelpWindowHasALetterForEachControlAndNoClash) {
    StartedWindow w;
    w.dir.write("lang_choosed", std::string(GetParam()) + "\r\n");
    w.start();
    MainWindow& f = *w.form;
    f.installedDataFolder = std::string(VQ_SOURCE_DIR) + "/help";
    f.helpIndexAction->trigger();
    HelpWindow* help = f.helpWindow();
    ASSERT_NE(help, nullptr);
    for (const Scope& scope : ScopesOf(*help, "help window")) ExpectNoClash(scope);
    for (QAbstractButton* button : help->findChildren<QAbstractButton*>())
        if (!button->objectName().isEmpty())
            EXPECT_NE(Letter(button->text()), 0) << button->objectName().toStdString();
    EXPECT_NE(Letter(help->findLabel->text()), 0);
    EXPECT_NE(Letter(help->headingsLabel->text()), 0);
    EXPECT_FALSE(help->windowTitle().contains(u'&'));
    if (const char* grabs = std::getenv("VQ_GRAB_DIR")) {
        QTest::qWaitForWindowExposed(help);
        help->grab().save(QString(grabs) + "/help_window_" + QString::fromLatin1(GetParam()) + ".png");
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, Mnemonics, ::testing::Values("english", "polski"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace vq::test::mw
