// How the windows look in both shipped languages: Qt's own texts translated, texts that fit their
// places, the language button on the line of the menu titles, a chart as sharp as the screen, and
// a client area that scrolls on a small screen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionMenuItem>

#include "app/menu_bar_style.h"
#include "app/qt_translations.h"
#include "ui_common/record_chart.h"
#include "app/results_grid.h"
#include "measure/ui/save_as_dialog.h"
#include "measure/ui/csv_export_dialog.h"
#include "measure/ui/criteria_dialog.h"
#include "tests/ui/test_main_window_fixture.h"

namespace vq::test::mw {
namespace {

// A main window started in `language`, with a set of `results` results open.
struct WindowIn {
    explicit WindowIn(const std::string& language, int results = 3) {
        w.dir.write("lang_choosed", language + "\r\n");
        w.start();
        WriteSetFile(w.dir.file("set.meas"), GoodRecords(results));
        w.open("set.meas");
    }
    StartedWindow w;
    MainWindow& f() { return *w.form; }
};

// Whether the text of a button, check box or radio button fits inside it beside its indicator.
::testing::AssertionResult TextFits(const QAbstractButton* button) {
    // As drawn: the keyboard letter's "&" takes no room.
    const int text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width();
    const int room = button->width() - (qobject_cast<const QPushButton*>(button) ? 8 : 20);
    if (text <= room) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << '"' << button->text().toStdString() << "\" needs " << text
                                         << " pixels, has " << room;
}

int RightEdge(const QLabel* label) { return label->x() + label->fontMetrics().horizontalAdvance(label->text()); }

class InLanguage : public ::testing::TestWithParam<std::string> {};

TEST_P(InLanguage, QtsOwnTextsFollowTheLanguage) {
    WindowIn window(GetParam(), 0);
    const bool polish = GetParam() == "polski";

    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), polish ? "&Tak" : "&Yes");
    EXPECT_EQ(box.button(QMessageBox::No)->text(), polish ? "&Nie" : "&No");

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* fileName = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(fileName, nullptr);
    EXPECT_EQ(fileName->text(), polish ? "Nazwa &pliku:" : "File &name:");
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), polish ? "Anuluj" : "Cancel");
}

TEST_P(InLanguage, TheLanguageItemSitsOnTheMenuTitlesLine) {
    WindowIn window(GetParam(), 0);
    MainWindow& f = window.f();
    QMenuBar* bar = f.menuBar();
    const QRect title = bar->actionGeometry(f.pcMenu->menuAction());
    const QRect language = bar->actionGeometry(f.languageAction);
    EXPECT_EQ(language.top(), title.top());
    EXPECT_EQ(language.height(), title.height());
    EXPECT_EQ(f.languageAction->text(), ToQString(LookupCaption(f.captions, "Form1_Language_Caption")));
    // Room for the flag and the whole word beside it.
    EXPECT_GE(language.width(), 16 + bar->fontMetrics().horizontalAdvance(f.languageAction->text()));
}

TEST_P(InLanguage, MainWindowTextsFitTheirPlaces) {
    WindowIn window(GetParam());
    MainWindow& f = window.f();
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
             f.exitButton, f.saveAsButton, f.exportButton, f.printButton, f.markAllBox, f.markGoodBox, f.markWrongBox,
             f.ratingSwitchBox})
        EXPECT_TRUE(TextFits(button));
    // The check boxes and the counter stay left of the first button.
    EXPECT_LT(f.markCounterLabel->x() + f.markCounterLabel->fontMetrics().horizontalAdvance(QStringLiteral("  3/  3")),
              f.saveAsButton->x());
}

TEST_P(InLanguage, DialogTextsFitTheirPlaces) {
    WindowIn window(GetParam());
    MainWindow& f = window.f();

    CsvExportDialog exportDialog(f.set, true, f.wv, f.captions, f.prompts(), &f);
    exportDialog.show();
    for (QAbstractButton* button : exportDialog.findChildren<QAbstractButton*>()) EXPECT_TRUE(TextFits(button));

    SaveAsDialog saveAs(f.set, f.captions, f.prompts(), &f);
    saveAs.show();
    for (QAbstractButton* button : saveAs.findChildren<QAbstractButton*>()) EXPECT_TRUE(TextFits(button));

    CriteriaDialog criteria(f.wv, f.set, f.captions, f.prompts(), {}, &f);
    criteria.show();
    for (QAbstractButton* button : criteria.findChildren<QAbstractButton*>()) EXPECT_TRUE(TextFits(button));
    // Each row: the name ends before its limit, the limit before the list at 446.
    const std::pair<QLabel*, QLabel*> rows[] = {
        {criteria.vacuumLabel, criteria.vacuumLimitLabel},
        {criteria.frequencyLabel, criteria.frequencyLimitLabel},
        {criteria.coefficientLabel, criteria.coefficientLimitLabel},
        {criteria.coefficientDifferenceLabel, criteria.coefficientDifferenceLimitLabel},
        {criteria.maximumPhaseLabel, criteria.maximumPhaseLimitLabel},
        {criteria.minimumPhaseLabel, criteria.minimumPhaseLimitLabel}};
    for (const auto& [name, limit] : rows) {
        EXPECT_LT(RightEdge(name) + 8, limit->x()) << name->text().toStdString();
        EXPECT_LT(RightEdge(limit), criteria.workingVacuumCombo->x()) << limit->text().toStdString();
    }
    EXPECT_LT(RightEdge(criteria.titleLabel), criteria.criteriaPanel->width());
    EXPECT_LT(RightEdge(criteria.workingVacuumLabel), criteria.criteriaPanel->width());
}

INSTANTIATE_TEST_SUITE_P(Shipped, InLanguage, ::testing::Values("english", "polski"),
                         [](const auto& info) { return info.param; });

TEST(QtTranslations, SwitchWithTheLanguage) {
    WindowIn window("english", 0);
    MainWindow& f = window.f();
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), "&Yes");

    // As the language chooser does: the choice written, the language loaded, the window captioned.
    window.w.dir.write("lang_choosed", "polski\r\n");
    ASSERT_EQ(LoadLanguage(f.captions, window.w.prompts), LoadLanguageResult::Loaded);
    f.applyCaptions();
    QMessageBox after(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(after.button(QMessageBox::Yes)->text(), "&Tak");
    EXPECT_EQ(f.openSetAction->text(), QString::fromUtf8("&Otwórz zestaw ..."));
}

TEST(QtTranslations, ALanguageWithoutALocaleKeepsQtsEnglish) {
    EXPECT_TRUE(ApplyQtTranslations("polski"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Anuluj");
    EXPECT_FALSE(ApplyQtTranslations("klingon"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
    EXPECT_TRUE(ApplyQtTranslations("english"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

bool OnlyColours(const QImage& image, std::initializer_list<QRgb> colours) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (std::find(colours.begin(), colours.end(), image.pixel(x, y)) == colours.end()) return false;
    return true;
}

TEST(ChartImage, DrawnAtTheScreensPixelRatio) {
    ProgramDir dir;
    WriteSetFile(dir.file("one.meas"), GoodRecords(1));
    std::optional<MeasurementSet> set = ReadSetFile(dir.file("one.meas"));
    ASSERT_TRUE(set);
    const QFont font(QStringLiteral("Tahoma"), 8);

    QImage plain = MakeChartImage();
    QImage sharp = MakeChartImage(1.5);
    EXPECT_EQ(plain.size(), QSize(2000, 260));
    EXPECT_EQ(sharp.size(), QSize(3000, 390));
    EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(2000, 260));
    ASSERT_EQ(DrawRecordChart(plain, *set, 0, u"No", font), ChartResult::Drawn);
    ASSERT_EQ(DrawRecordChart(sharp, *set, 0, u"No", font), ChartResult::Drawn);

    // The same curve at the same logical place: sample 10 of channel 1 (240) at y 160, of
    // channel 2 (140) at y 165, each 4 logical pixels a sample.
    const QRgb green = qRgb(0, 128, 0), blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
    EXPECT_EQ(plain.pixel(40, 160), green);
    EXPECT_EQ(sharp.pixel(60, 240), green);
    EXPECT_EQ(sharp.pixel(60, 247), blue);
    EXPECT_EQ(sharp.pixel(60, 210), white);
    // Drawn, not blown up: every pixel below the label is a pure curve or background colour.
    EXPECT_TRUE(OnlyColours(sharp.copy(0, 40, 3000, 350), {green, blue, white}));

    // The chart widget shows it at its logical size.
    ::ChartImage widget(sharp);
    EXPECT_EQ(widget.size(), QSize(2000, 260));
}

// The language item drawn at each pixel ratio: the flag (a 24 x 16 bitmap) fills the 16-pixel
// icon box with its proportions, and the word starts the gap's width after it.
TEST(MenuBarStyle, TheFlagKeepsItsBoxAndGapAtEveryPixelRatio) {
    QPixmap bitmap(24, 16);
    bitmap.fill(Qt::red);
    MenuBarStyle style;
    QFont font;
    font.setPixelSize(13);
    QStyleOptionMenuItem item;
    item.rect = QRect(0, 0, 120, 24);
    item.text = QStringLiteral("Język");
    item.icon = QIcon(bitmap);
    item.fontMetrics = QFontMetrics(font);
    item.palette = QApplication::palette();
    item.state = QStyle::State_Enabled;
    item.menuItemType = QStyleOptionMenuItem::Normal;
    for (const double ratio : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage image(QSize(120, 24) * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setFont(font);
            style.drawControl(QStyle::CE_MenuBarItem, &item, &painter, nullptr);
        }
        int flagLeft = image.width(), flagRight = -1, flagTop = image.height(), flagBottom = -1, textLeft = image.width();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60) {
                    flagLeft = std::min(flagLeft, x);
                    flagRight = std::max(flagRight, x);
                    flagTop = std::min(flagTop, y);
                    flagBottom = std::max(flagBottom, y);
                } else if (qGray(c.rgb()) < 128) {
                    textLeft = std::min(textLeft, x);
                }
            }
        }
        ASSERT_GE(flagRight, 0);
        EXPECT_NEAR((flagRight - flagLeft + 1) / ratio, 16, 1);
        EXPECT_NEAR((flagBottom - flagTop + 1) / ratio, 16 * 16 / 24.0, 1);
        EXPECT_GE((textLeft - flagRight - 1) / ratio, 2.5);
    }
}

TEST(ClientArea, ScrollsOnASmallScreenAndNotAtFullSize) {
    WindowIn window("english", 9);
    MainWindow& f = window.f();
    ASSERT_NE(f.clientScroll, nullptr);
    EXPECT_EQ(f.centralWidget(), f.clientScroll);
    const QWidget* client = f.clientArea();
    const QSize screen = f.screen()->geometry().size();
    // The window fits the screen; the controls keep their places inside the scrolled client.
    EXPECT_EQ(f.width(), std::min(1120, screen.width()));
    EXPECT_EQ(f.resultsPanel->parentWidget(), client);
    EXPECT_GE(client->width(), 1120);
    EXPECT_GE(client->height(), f.exitButton->mapTo(client, QPoint(0, f.exitButton->height())).y());
    if (screen.width() < 1120) {
        EXPECT_GT(f.clientScroll->horizontalScrollBar()->maximum(), 0);
    }

    // Scrolled to the bottom right, the exit button is in view.
    f.clientScroll->ensureWidgetVisible(f.exitButton);
    const QRect shown(f.exitButton->mapTo(f.clientScroll->viewport(), QPoint(0, 0)), f.exitButton->size());
    EXPECT_TRUE(f.clientScroll->viewport()->rect().contains(shown));

    // At the window's full size nothing scrolls.
    f.setFixedSize(1120, 1100);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.clientScroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(f.clientScroll->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(f.resultsPanel->mapTo(&f, QPoint(0, 0)).x(), 10);
}

}  // namespace
}  // namespace vq::test::mw
