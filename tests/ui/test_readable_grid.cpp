// The results table on a light and a dark desktop palette: every text it draws, measured in the
// painted image, stands out from what it is drawn on by 4.5 : 1 at least, and a failing value is
// marked by an underline as well as by its colour.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPalette>

#include <cstdlib>
#include <map>

#include "app/grid_text.h"
#include "app/results_grid.h"
#include "tests/ui/test_main_window_fixture.h"
#include "ui_common/readable_colour.h"

namespace vq::test::mw {
namespace {

// A dark scheme as desktops set it: light text on near-black bases.
QPalette DarkPalette() {
    QPalette p;
    const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, window);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, window);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::Highlight, QColor(42, 130, 218));
        p.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    return p;
}

QPalette LightPalette() {
    QPalette p(QColor(239, 239, 239));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    return p;
}

// The palette of the application for the object's life.
class AppPalette {
public:
    explicit AppPalette(const QPalette& palette) : saved_(QApplication::palette()) { QApplication::setPalette(palette); }
    ~AppPalette() { QApplication::setPalette(saved_); }

private:
    QPalette saved_;
};

struct Measured {
    QColor background;  // the most frequent colour of the area
    QColor text;        // the pixel that stands out most from it
    double contrast = 1;
};

Measured Measure(const QImage& image, const QRect& area) {
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y)];
    Measured m;
    int most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most) {
            most = n;
            m.background = QColor(colour);
        }
    for (const auto& [colour, n] : counts) {
        const double c = ContrastRatio(QColor(colour), m.background);
        if (c > m.contrast) {
            m.contrast = c;
            m.text = QColor(colour);
        }
    }
    return m;
}

// A row of the painted image that holds a run of `length` pixels of `colour` inside `area`.
bool HasLine(const QImage& image, const QRect& area, const QColor& colour, int length) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int run = 0;
        for (int x = area.left(); x <= area.right(); ++x) {
            run = image.pixelColor(x, y) == colour ? run + 1 : 0;
            if (run >= length) return true;
        }
    }
    return false;
}

TEST(ReadableGrid, EveryTextReachesItsContrastInALightAndADarkPalette) {
    const struct Case {
        const char* name;
        QPalette palette;
    } cases[] = {{"light", LightPalette()}, {"dark", DarkPalette()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppPalette palette(c.palette);
        StartedWindow w;
        w.start();
        MainWindow& f = *w.form;
        std::vector<MeasurementRecord> records = GoodRecords(3);
        records[1].limping = 80;  // L fails (over 5.0)
        WriteSetFile(w.dir.file("mixed.meas"), records);
        w.open("mixed.meas");
        f.ratingSwitchBox->click();
        ASSERT_TRUE(f.ratingSwitchBox->isChecked());
        f.resultsGrid->setCurrentRow(4);  // rows 2 and 3 unselected, row 4 yellow

        const QImage grid = f.resultsGrid->viewport()->grab().toImage();
        if (const char* grabs = std::getenv("VQ_GRAB_DIR"))
            grid.save(QString::fromLocal8Bit(grabs) + "/grid_" + QString::fromLatin1(c.name) + ".png");
        auto cell = [&](int row) { return f.resultsGrid->cellRect(1, row); };
        const QRect head = cell(0), criteria = cell(1), good = cell(2), failing = cell(3), selected = cell(4);
        const struct Area {
            const char* what;
            QRect rect;
        } areas[] = {
            {"table head", head},
            {"criteria row", criteria},
            {"number and rating word", QRect(good.left(), good.top(), 140, 15)},
            {"values, line 1", QRect(good.left() + 160, good.top(), 600, 15)},
            {"values, line 2", QRect(good.left() + 160, good.top() + 15, 600, 15)},
            {"date", QRect(good.left() + 776, good.top(), 200, 15)},
            {"failing limping", QRect(failing.left() + 320, failing.top(), 72, 15)},
            {"failing rating word", QRect(failing.left() + 40, failing.top(), 100, 15)},
            {"selected row", QRect(selected.left(), selected.top(), 600, 15)},
        };
        for (const Area& a : areas) {
            const Measured m = Measure(grid, a.rect);
            EXPECT_GE(m.contrast, kReadableContrast)
                << a.what << ": " << m.text.name().toStdString() << " on " << m.background.name().toStdString();
        }
        // The light palette's rows are white, the dark one's dark: the table follows the desktop.
        EXPECT_EQ(Measure(grid, QRect(good.left() + 160, good.top(), 600, 15)).background,
                  c.palette.color(QPalette::Base));

        // The failing value: its own colour, not the text's, and underlined.
        const GridColours colours = GridColoursOf(f.resultsGrid->palette());
        EXPECT_NE(colours.failing, colours.text);
        const Measured limping = Measure(grid, QRect(failing.left() + 320, failing.top(), 72, 15));
        EXPECT_GT(limping.text.red(), limping.text.green() + 60) << limping.text.name().toStdString();
        EXPECT_TRUE(HasLine(grid, QRect(failing.left() + 320, failing.top(), 72, 15), colours.failing, 20));
        // A passing value has no underline.
        EXPECT_FALSE(HasLine(grid, QRect(good.left() + 320, good.top(), 72, 15), colours.text, 20));
    }
}

TEST(ReadableGrid, ReadableColourMovesOnlyAsFarAsNeeded) {
    // Pure red on white is 4 : 1 and darkens; black on white stays; purple on near-black lightens.
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_LT(ContrastRatio(QColor(255, 0, 0), Qt::white), kReadableContrast);
    const QColor red = ReadableOn(QColor(255, 0, 0), Qt::white);
    EXPECT_GE(ContrastRatio(red, Qt::white), kReadableContrast);
    EXPECT_GT(red.red(), 150);  // still a red
    EXPECT_EQ(ReadableOn(Qt::black, Qt::white), QColor(Qt::black));
    const QColor purple = ReadableOn(QColor(128, 0, 128), QColor(53, 53, 53));
    EXPECT_GE(ContrastRatio(purple, QColor(53, 53, 53)), kReadableContrast);
    EXPECT_GT(purple.red(), purple.green());
    // Mid grey: one of the poles reaches it.
    EXPECT_GE(ContrastRatio(ReadableOn(QColor(128, 128, 128), QColor(120, 120, 120)), QColor(120, 120, 120)),
              kReadableContrast);
}

}  // namespace
}  // namespace vq::test::mw
