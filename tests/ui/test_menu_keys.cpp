// The menu bar for the keyboard and for a screen reader: every command of the bar, the language
// and help items at its right end among them, is an item of the bar's accessible tree with its
// caption as its name, and Alt or F10 with the arrow keys reaches and opens each.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <QAbstractButton>
#include <QCheckBox>

#include "app/results_grid.h"
#include "lang/ui/language_chooser.h"
#include "lang/ui/about_box.h"
#include "tests/ui/dialog_table.h"

namespace vq::test::mw {
namespace {

struct Node {
    QString name;
    QAccessible::Role role;
    QAccessibleInterface* at;
};

// The accessible children of `parent`.
std::vector<Node> Children(QAccessibleInterface* parent) {
    std::vector<Node> nodes;
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface* child = parent->child(i);
        if (child) nodes.push_back({child->text(QAccessible::Name), child->role(), child});
    }
    return nodes;
}

const Node* Named(const std::vector<Node>& nodes, const QString& name) {
    for (const Node& node : nodes)
        if (node.name == name) return &node;
    return nullptr;
}

// Watches for a modal window while it lives, notes whether the first one is what `wanted` says,
// and closes it.
class ModalWatch {
public:
    explicit ModalWatch(std::function<bool(QWidget*)> wanted) : wanted_(std::move(wanted)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            if (!seen) {
                seen = true;
                wantedOne = wanted_(dialog);
            }
            dialog->reject();
        });
        timer_.start(20);
    }
    bool seen = false;
    bool wantedOne = false;

private:
    std::function<bool(QWidget*)> wanted_;
    QTimer timer_;
};

struct LocalWindow : StartedWindow {
    LocalWindow() {
        start();
        // Local work: the menus are enabled.
        EXPECT_TRUE(WaitUntil([&] { return form->pcMenu->menuAction()->isEnabled(); }, 15000));
    }
};

TEST(MenuBarAccess, EveryCommandIsANamedItemAndSpacersAreNone) {
    LocalWindow w;
    MainWindow& f = *w.form;
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(f.menuBar());
    ASSERT_NE(bar, nullptr);
    const std::vector<Node> items = Children(bar);
    for (const Node& item : items) {
        // Nothing of the bar is a blank item: a separator is the only unnamed child.
        if (item.role != QAccessible::Separator) {
            EXPECT_FALSE(item.name.trimmed().isEmpty()) << "an item without a name, role " << item.role;
        }
    }
    for (const char* key : {"Form1_Criteria_Caption", "Form1_Language_Caption", "Form1_Help_Caption"})
        EXPECT_NE(Named(items, Plain(key)), nullptr) << key;
    EXPECT_NE(Named(items, QStringLiteral("PC")), nullptr);

    // The help menu's items hang below its bar item.
    const Node* help = Named(items, Plain("Form1_Help_Caption"));
    ASSERT_NE(help, nullptr);
    std::vector<Node> below;
    for (const Node& menu : Children(help->at))
        for (const Node& item : Children(menu.at)) below.push_back(item);
    EXPECT_NE(Named(below, Plain("Form1_Index_Caption")), nullptr);
    EXPECT_NE(Named(below, Plain("Form1_About_Caption")), nullptr);

    // The language item and the help menu stand right of the other items, at the bar's end.
    const QRect language = f.menuBar()->actionGeometry(f.languageAction);
    const QRect helpTitle = f.menuBar()->actionGeometry(f.helpMenu->menuAction());
    EXPECT_GT(language.left(), f.menuBar()->actionGeometry(f.criteriaAction).right() + 200);
    EXPECT_GT(helpTitle.left(), language.right());
    EXPECT_LT(helpTitle.left(), language.right() + 20);
    EXPECT_GE(helpTitle.right(), f.menuBar()->width() - 12);
    EXPECT_EQ(language.top(), f.menuBar()->actionGeometry(f.pcMenu->menuAction()).top());
    // The spacers are in no menu.
    for (QAction* spacer : {f.firstSpacer, f.secondSpacer, f.thirdSpacer}) EXPECT_TRUE(spacer->associatedObjects().isEmpty());

    // The accessible item opens what its menu item opens.
    ModalWatch watch([](QWidget* modal) { return qobject_cast<LanguageChooser*>(modal) != nullptr; });
    QAccessibleActionInterface* press = Named(items, Plain("Form1_Language_Caption"))->at->actionInterface();
    ASSERT_NE(press, nullptr);
    press->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(WaitUntil([&] { return watch.seen; }, 3000));
    EXPECT_TRUE(watch.wantedOne);
}

TEST(ControlNames, EveryControlIsNamedAndTheTableSpeaksItsSelectedRow) {
    LocalWindow w;
    MainWindow& f = *w.form;
    WriteSetFile(w.dir.file("set.meas"), GoodRecords(4));
    w.open("set.meas");
    ExpectNamedControls(f);
    EXPECT_EQ(f.resultsGrid->accessibleName(), Plain("Form1_Results_Caption"));
    EXPECT_EQ(f.chartStrip->accessibleName(), Q("Form1_Chart_Caption"));

    // The selected row's number, values and, with the rating switch, its rating; its mark.
    f.resultsGrid->setCurrentRow(3);
    QString spoken = f.resultsGrid->accessibleDescription();
    EXPECT_TRUE(spoken.startsWith(QStringLiteral("2, "))) << spoken.toStdString();
    EXPECT_TRUE(spoken.contains(QStringLiteral("50.0"))) << spoken.toStdString();
    EXPECT_FALSE(spoken.contains(Plain("Form1_Good_Caption"))) << spoken.toStdString();
    f.ratingSwitchBox->click();
    f.markAllBox->click();
    spoken = f.resultsGrid->accessibleDescription();
    EXPECT_TRUE(spoken.contains(Plain("Form1_Good_Caption"))) << spoken.toStdString();
    EXPECT_TRUE(spoken.endsWith(QStringLiteral("[x]"))) << spoken.toStdString();
    // The other windows: tests/ui/test_modal_windows.cpp.
}

// Presses `key` on whatever has the keyboard.
void Press(QWidget& window, Qt::Key key) {
    QWidget* target = QApplication::activePopupWidget();
    if (!target) target = QApplication::focusWidget();
    if (!target) target = &window;
    QTest::keyClick(target, key);
    QCoreApplication::processEvents();
}

TEST(MenuBarAccess, AltOrF10AndTheArrowKeysReachLanguageAndHelp) {
    struct Case {
        const char* how;
        int rights;       // arrow presses from the first item
        bool about;       // then Down and Enter: the help menu's about item
    } cases[] = {{"alt", 3, false}, {"f10", 3, false}, {"f10", 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        LocalWindow w;
        MainWindow& f = *w.form;
        QApplication::setActiveWindow(&f);
        if (std::string(c.how) == "alt") {
            QTest::keyPress(&f, Qt::Key_Alt, Qt::AltModifier);
            QTest::keyRelease(&f, Qt::Key_Alt, Qt::NoModifier);
        } else {
            QTest::keyClick(&f, Qt::Key_F10);
        }
        QCoreApplication::processEvents();
        ASSERT_NE(f.menuBar()->activeAction(), nullptr);
        for (int i = 0; i < c.rights; ++i) Press(f, Qt::Key_Right);
        EXPECT_EQ(f.menuBar()->activeAction(), c.about ? f.helpMenu->menuAction() : f.languageAction);

        ModalWatch watch([&](QWidget* modal) {
            return c.about ? qobject_cast<AboutBox*>(modal) != nullptr : qobject_cast<LanguageChooser*>(modal) != nullptr;
        });
        if (c.about) {
            Press(f, Qt::Key_Down);  // opens the help menu
            if (f.helpMenu->isVisible() && f.helpMenu->activeAction() == nullptr) Press(f, Qt::Key_Down);
            Press(f, Qt::Key_Down);  // from the index to the about item
            EXPECT_EQ(f.helpMenu->activeAction(), f.aboutAction);
        }
        Press(f, Qt::Key_Return);
        EXPECT_TRUE(WaitUntil([&] { return watch.seen; }, 3000));
        EXPECT_TRUE(watch.wantedOne);
    }
}

}  // namespace
}  // namespace vq::test::mw
