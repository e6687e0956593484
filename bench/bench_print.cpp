// Printing 62 results with charts and results to a PDF at 600 dpi through the page composition,
// against a bare QPdfWriter loop that draws the same texts, lines and chart images at the same
// places; then the same for the test report (62 results with charts, PDF/A).
//
// The bare loop's drawing list is taken once from the composition itself (a canvas that only
// records), then replayed with QPainter calls and fonts prepared beforehand, so it costs what
// the drawing alone costs. Both draw every chart with the chart strip's drawing. Each is timed
// five times, alternating; the median of each, the ratio composition / bare loop and the PDF
// sizes are printed. The print's PDF is read back with poppler: its page count and every text of
// the drawing list on its page. Goal: at most 1.3. The exit code says whether the run worked and
// the PDFs held what was composed.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "lang/caption_table.h"
#include "measure/record.h"
#include "measure/set_file.h"
#include "print/page_composition.h"
#include "print/qt/print_document.h"
#include "print/qt/qt_canvas.h"
#include "print/qt/record_chart_image.h"
#include "print/qt/report_document.h"
#include "print/report_composition.h"

namespace {

// Used by both the print run and the report run, so the two printed ratios cover the same number
// of results.
constexpr int kResults = 62;
constexpr int kRepetitions = 5;
// Only printed beside the measured ratio; a run above it still ends with exit code 0.
constexpr double kGoal = 1.3;

// A plausible result and curve: rising vacuum on both channels, now and then a value off limits.
bool WriteSetFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    for (int i = 0; i < kResults; ++i) {
        vq::MeasurementRecord r;
        r.number = static_cast<uint16_t>(i + 1);
        // Every seventh record (i = 0, 7, ... 56, nine in all) gets 290 here, and every eleventh
        // (i = 0, 11, ... 55, six in all) gets 530 in channel 2. Record 0 has both, so the pages
        // show each case alone and the two together.
        r.channel1 = {150, static_cast<int16_t>(i % 7 == 0 ? 290 : 480), 150, 200, 650, 350, 500};
        r.channel2 = {152, 478, 148, 202, 648, 352, static_cast<int16_t>(i % 11 == 0 ? 530 : 498)};
        r.rate = 600;
        r.limping = 12;
        r.day = 3;
        r.month = 4;
        r.year = 24;
        r.hour = 8;
        r.minute = static_cast<uint8_t>(i % 60);
        // Zeroed first, so bytes that neither PackRecord nor the curve loop sets have a fixed
        // value and each run writes the same file.
        vq::RecordSlot slot{};
        vq::PackRecord(r, slot.data());
        for (std::size_t k = 0; k < vq::kCurvePairs; ++k) {
            // The curve climbs by 6 per pair up to k = 120 and then stays level; i % 5 shifts it
            // by 0 to 12 so that neighbouring charts differ. For i = 2 and k = 10, rise is 60 + 6
            // = 66, giving c1 = 166 and c2 = 90 + 59 = 149. The largest rise is 732, giving 832
            // and 748, well inside 16 bits.
            const int rise = static_cast<int>(std::min<std::size_t>(k, 120)) * 6 + (i % 5) * 3;
            const uint16_t c1 = static_cast<uint16_t>(100 + rise);
            const uint16_t c2 = static_cast<uint16_t>(90 + rise * 9 / 10);
            // Each pair takes four bytes: channel 1 and then channel 2, low byte first. The value
            // 832 (0x0340) is stored as 0x40, 0x03.
            uint8_t* p = slot.data() + vq::kCurveOffset + 4 * k;
            p[0] = c1 & 0xFF;
            p[1] = c1 >> 8;
            p[2] = c2 & 0xFF;
            p[3] = c2 >> 8;
        }
        // After a short write the && skips all further writes, but the loop still runs out so that
        // the file is closed below.
        ok = ok && std::fwrite(slot.data(), 1, slot.size(), f) == slot.size();
    }
    // fclose stands first in the condition so the file is closed even when ok is already false. It
    // also reports buffered data that could not be written until now.
    return std::fclose(f) == 0 && ok;
}

// One drawing call of a page, as the composition made it.
struct Op {
    // The kind decides which of the fields below count; the rest keep their defaults.
    enum Kind { Fill, Font, Text, Line, Chart } kind;
    vq::CanvasRect rect{};  // Fill, Chart target; Line: x1 y1 x2 y2
    // Index into ListCanvas::fonts, used by Font entries. Text entries carry no font and rely on
    // the Font entry before them.
    int font = 0;
    int x = 0, y = 0;
    QString text{};
    bool dotted = false;
    // The record whose chart is drawn. The list keeps this index instead of pixels, so the replay
    // has to draw the chart again and pays for it as the composition does.
    int record = 0;
};

// Turns each canvas call into an Op on the last page and draws nothing. The caller must append a
// page before any drawing call, because page() takes pages.back(), which is undefined on an empty
// vector.
class ListCanvas : public vq::Canvas {
public:
    std::vector<std::vector<Op>> pages;
    // Distinct fonts in order of first use, shared by all pages. Entries are only appended, so an
    // index stored in an Op stays valid.
    std::vector<vq::CanvasFont> fonts;
    // Set by the chart callback in main just before the composition copies the chart, since
    // stretchCopy receives only an image and cannot tell which record it shows.
    int chartRecord = 0;

    void fillRect(const vq::CanvasRect& r) override { page().push_back({Op::Fill, r}); }
    void setFont(const vq::CanvasFont& font) override {
        auto it = std::find(fonts.begin(), fonts.end(), font);
        // insert returns an iterator into the possibly reallocated vector, so the subtraction from
        // a fresh begin() below holds for both found and new fonts.
        if (it == fonts.end()) it = fonts.insert(fonts.end(), font);
        Op op{Op::Font};
        op.font = static_cast<int>(it - fonts.begin());
        page().push_back(op);
    }
    void drawText(int x, int y, std::u16string_view text) override {
        Op op{Op::Text};
        op.x = x;
        op.y = y;
        // The view is only borrowed for the call; the QString copies the characters, so the list
        // can be replayed later.
        op.text = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
        page().push_back(op);
    }
    void drawLine(int x1, int y1, int x2, int y2, bool dotted) override {
        Op op{Op::Line, {x1, y1, x2, y2}};
        op.dotted = dotted;
        page().push_back(op);
    }
    // The image and its source rectangle are dropped. The replay supplies its own image and takes
    // a fixed part of it.
    void stretchCopy(const vq::CanvasImage&, const vq::CanvasRect&, const vq::CanvasRect& to) override {
        Op op{Op::Chart, to};
        op.record = chartRecord;
        page().push_back(op);
    }
    std::vector<Op>& page() { return pages.back(); }
};

// Elapsed seconds since start. The steady clock never runs backwards, so a change of the system
// time cannot disturb a measurement.
double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Shared by the probe, the print composition and both bare loops, so that recorded coordinates
// mean the same place in each. Call it before a painter begins on the writer.
void SetUp(QPdfWriter& writer) {
    writer.setResolution(vq::kPrintDpi);
    writer.setPageSize(QPageSize(QPageSize::A4));
    vq::UseWholeSheet(writer);
}

// Sorts its own copy, so the caller's order is kept. With five times it returns index 2, the third
// smallest. The vector must not be empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Timing {
    // While this is false the medians are zero and must not be used, least of all for the ratio.
    bool ok = false;
    double composed = 0, bare = 0;  // medians, seconds
};

// A warm-up (fonts, caches), then kRepetitions runs of each, alternating; their medians.
Timing TimeBoth(const std::function<bool(const QString&)>& composed, const std::function<bool(const QString&)>& bare,
                const QString& composedFile, const QString& bareFile) {
    std::vector<double> composedTimes, bareTimes;
    // This first pair is not timed. If either run fails, the loop is skipped and the default
    // Timing is returned.
    bool ok = composed(composedFile) && bare(bareFile);
    for (int k = 0; ok && k < kRepetitions; ++k) {
        auto start = std::chrono::steady_clock::now();
        ok = composed(composedFile);
        composedTimes.push_back(Seconds(start));
        start = std::chrono::steady_clock::now();
        // If the composition has failed, the bare loop is not run and the time pushed next means
        // nothing; it is discarded because ok is then false.
        ok = ok && bare(bareFile);
        bareTimes.push_back(Seconds(start));
    }
    if (!ok) return {};
    return {true, Median(composedTimes), Median(bareTimes)};
}

// Call only with t.ok set, because the ratio divides by the bare median. The sizes are those of
// the files left by the last repetition.
void PrintFigures(const Timing& t, const QString& composedFile, const QString& bareFile) {
    std::printf("  composition %.3f s, bare QPdfWriter loop %.3f s, ratio %.2f (goal <= %.1f)\n", t.composed, t.bare,
                t.composed / t.bare, kGoal);
    std::printf("  PDF size: composition %lld bytes, bare loop %lld bytes\n",
                static_cast<long long>(QFileInfo(composedFile).size()), static_cast<long long>(QFileInfo(bareFile).size()));
}


// The pages a PDF holds: its page objects.
int PdfPages(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray bytes = f.readAll();
    // "/Type /Page" also matches inside "/Type /Pages", the nodes of the page tree, so these are
    // taken off again: 31 pages under one node give 32 - 1 = 31. This needs the page objects to
    // stand uncompressed in the file, with exactly this spacing.
    return static_cast<int>(bytes.count("/Type /Page")) - static_cast<int>(bytes.count("/Type /Pages"));
}

// What a poppler tool prints (about a PDF this program wrote; no outside input in the command).
std::string Poppler(const std::string& command) {
    // Stays empty when the command cannot be started or prints nothing. The caller then finds no
    // page count and no texts, so the check fails.
    std::string out;
    if (std::FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        // fread may return fewer bytes than the buffer holds, so exactly n are appended; the loop
        // ends at the first read of zero.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

// Applied to both the extracted page and the wanted text, because -layout pads with blanks and
// line breaks to imitate positions. "12 34" and "12   34" both become "1234" and match.
QString WithoutSpaces(QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// The print's PDF read back: pdfinfo's page count, and every text of the drawing list found by
// pdftotext -layout on its own page.
bool PdfHoldsTheComposition(const std::string& pdf, const ListCanvas& list, int& textsMissing) {
    const std::string info = Poppler("pdfinfo '" + pdf + "'");
    const std::size_t at = info.find("Pages:");
    // "Pages:" is six characters long, and atoi skips the blanks after it. Without that line the
    // count is -1, which never equals the size of the list.
    const int pages = at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
    textsMissing = 0;
    for (std::size_t p = 0; p < list.pages.size(); ++p) {
        // The list counts pages from 0, poppler from 1. Giving the same number to -f and -l limits
        // the extraction to one page, so a text that landed on another page counts as missing.
        const std::string n = std::to_string(p + 1);
        const QString page =
            WithoutSpaces(QString::fromStdString(Poppler("pdftotext -layout -f " + n + " -l " + n + " '" + pdf + "' -")));
        // Counted per drawing entry, so a text drawn twice and not found adds two. This matches
        // the total that main counts over the same entries.
        for (const Op& op : list.pages[p])
            if (op.kind == Op::Text && !page.contains(WithoutSpaces(op.text))) ++textsMissing;
    }
    if (pages != static_cast<int>(list.pages.size()))
        std::fprintf(stderr, "bench_print: the PDF has %d pages, the composition %zu\n", pages, list.pages.size());
    return pages == static_cast<int>(list.pages.size()) && textsMissing == 0;
}

// The test report: WriteReportPdf as the window and vqtool write it (composition, drawing, PDF/A
// metadata, the whole-file replacement) against a bare PDF/A writer replaying the composed items.
bool BenchReport(const vq::MeasurementSet& set, const vq::WorkingValues& wv, const vq::CaptionTable& captions,
                 const std::u16string& noCaption, const QFont& chartFont, const std::string& dir, bool charts) {
    vq::ReportInfo info;
    info.customer = u"Farm";
    info.address = u"Road 1";
    info.technician = u"Technician";
    const vq::ReportContent content{set, false, charts, wv, captions, info, {2026, 12, 21}};
    const vq::ReportChartStyle style{noCaption, chartFont};
    const vq::ReportMetrics m = vq::ReportPageMetrics(4958, 7017);
    const std::vector<vq::ReportPage> pages = vq::ComposeReport(content, m);
    const int expected = static_cast<int>(pages.size());

    auto composed = [&](const QString& file) {
        int count = 0;
        return vq::WriteReportPdf(file.toStdString(), content, style, u"bench", &count) == vq::PdfAResult::Written &&
               count == expected;
    };
    auto bare = [&](const QString& file) {
        QPdfWriter writer(file);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        SetUp(writer);
        QPainter painter;
        if (!painter.begin(&writer)) return false;
        painter.setRenderHint(QPainter::LosslessImageRendering);
        // Fonts made once, before the pages.
        std::vector<vq::CanvasFont> keys;
        std::vector<QFont> fonts;
        std::vector<qreal> ascents;
        for (const vq::ReportPage& page : pages)
            for (const vq::ReportText& t : page.texts) {
                if (std::find(keys.begin(), keys.end(), t.font) != keys.end()) continue;
                keys.push_back(t.font);
                QFont font = vq::PageFont(t.font);
                const QFontMetricsF metrics(font, &writer);
                font.setLetterSpacing(QFont::AbsoluteSpacing, t.font.pitch - metrics.horizontalAdvance(QLatin1Char('0')));
                fonts.push_back(font);
                ascents.push_back(metrics.ascent());
            }
        QImage chart(vq::kChartWidth, vq::kChartHeight, QImage::Format_RGB32);
        const QPen solid(Qt::black, 1, Qt::SolidLine), dotted(Qt::black, 1, Qt::DotLine);
        for (std::size_t p = 0; p < pages.size(); ++p) {
            if (p > 0) writer.newPage();
            painter.fillRect(QRect(0, 0, m.P, m.H), Qt::white);
            for (const vq::ReportText& t : pages[p].texts) {
                const std::size_t k = static_cast<std::size_t>(std::find(keys.begin(), keys.end(), t.font) - keys.begin());
                painter.setFont(fonts[k]);
                painter.setPen(QColor::fromRgb(t.font.colour));
                painter.drawText(QPointF(t.x, t.y + ascents[k]), QString::fromStdU16String(t.text));
            }
            for (const vq::ReportRule& r : pages[p].rules) {
                painter.setPen(r.dotted ? dotted : solid);
                painter.drawLine(r.x1, r.y1, r.x2, r.y2);
            }
            for (const vq::ReportChart& c : pages[p].charts) {
                vq::DrawRecordChart(chart, set, c.record, noCaption, chartFont);
                painter.drawImage(QRect(c.to.left, c.to.top, c.to.right - c.to.left, c.to.bottom - c.to.top), chart);
                painter.setPen(solid);
                painter.drawLine(c.to.left, c.to.top, c.to.right, c.to.top);
                painter.drawLine(c.to.left, c.to.bottom, c.to.right, c.to.bottom);
            }
        }
        return painter.end();
    };

    const std::string name = charts ? "report" : "report-no-charts";
    const QString composedFile = QString::fromStdString(dir + "/" + name + ".pdf");
    const QString bareFile = QString::fromStdString(dir + "/" + name + "-bare.pdf");
    const Timing t = TimeBoth(composed, bare, composedFile, bareFile);
    const int pdfPages = t.ok ? PdfPages(composedFile) : -1;
    if (!t.ok || pdfPages != expected || PdfPages(bareFile) != expected) {
        std::fprintf(stderr, "bench_print: the report PDF could not be written or has %d pages, not %d\n", pdfPages,
                     expected);
        return false;
    }
    std::printf("bench_print: test report, %d results %s, PDF/A, %d pages (checked in the file)\n", kResults,
                charts ? "with charts" : "without charts", pdfPages);
    PrintFigures(t, composedFile, bareFile);
    return true;
}

// The data sheet: the print run as the print command makes it, with or without charts, against
// the bare replay of its drawing list.
bool BenchSheet(const vq::MeasurementSet& set, const vq::WorkingValues& wv, const vq::CaptionTable& captions,
                const std::u16string& noCaption, const QFont& chartFont, const std::string& dir, bool charts) {
    const vq::PrintOptions options{false, charts, true};
    const std::string name = charts ? "sheet" : "sheet-no-charts";
    // The composition: the print run exactly as the print command makes it.
    auto composed = [&](const QString& file) {
        vq::PrintCharts chartImages(set, noCaption, chartFont, QSize(vq::kChartWidth, vq::kChartHeight));
        const vq::PageContent content{set, options, true, wv, captions,
                                      [&chartImages](int i) { return chartImages.draw(i); }};
        QPdfWriter writer(file);
        SetUp(writer);
        return vq::PrintDocument(writer, content) == vq::PrintResult::Printed;
    };

    // The drawing list, taken once.
    ListCanvas list;
    {
        QPdfWriter writer(QString::fromStdString(dir + "/" + name + "-probe.pdf"));
        SetUp(writer);
        const vq::PageMetrics m = vq::PrintMetrics(writer.width(), writer.height());
        vq::PageContent content{set, options, true, wv, captions, {}};
        static const struct : vq::CanvasImage {
            int width() const override { return vq::kChartWidth; }
            int height() const override { return vq::kChartHeight; }
        } probeImage;
        content.drawChart = [&](int i) -> const vq::CanvasImage* {
            list.chartRecord = i;
            return &probeImage;
        };
        for (int p = 0; p < vq::CountPages(content, m); ++p) {
            list.pages.emplace_back();
            vq::DrawPage(list, content, m, p);
        }
    }

    // The bare loop: QPainter calls only, fonts made beforehand.
    auto bare = [&](const QString& file) {
        QPdfWriter writer(file);
        SetUp(writer);
        QPainter painter;
        if (!painter.begin(&writer)) return false;
        painter.setRenderHint(QPainter::LosslessImageRendering);
        std::vector<QFont> fonts;
        std::vector<QColor> colours;
        std::vector<qreal> ascents;
        for (const vq::CanvasFont& f : list.fonts) {
            QFont font = vq::PageFont(f);
            const QFontMetricsF metrics(font, &writer);
            font.setLetterSpacing(QFont::AbsoluteSpacing, f.pitch - metrics.horizontalAdvance(QLatin1Char('0')));
            fonts.push_back(font);
            colours.push_back(QColor::fromRgb(f.colour));
            ascents.push_back(metrics.ascent());
        }
        QImage chart(vq::kChartWidth, vq::kChartHeight, QImage::Format_RGB32);
        const QPen solid(Qt::black, 1, Qt::SolidLine), dotted(Qt::black, 1, Qt::DotLine);
        qreal ascent = 0;
        for (std::size_t p = 0; p < list.pages.size(); ++p) {
            if (p > 0) writer.newPage();
            for (const Op& op : list.pages[p]) {
                const vq::CanvasRect& r = op.rect;
                switch (op.kind) {
                case Op::Fill: painter.fillRect(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), Qt::white); break;
                case Op::Font:
                    painter.setFont(fonts[static_cast<std::size_t>(op.font)]);
                    painter.setPen(colours[static_cast<std::size_t>(op.font)]);
                    ascent = ascents[static_cast<std::size_t>(op.font)];
                    break;
                case Op::Text: painter.drawText(QPointF(op.x, op.y + ascent), op.text); break;
                case Op::Line: {
                    const QPen keep = painter.pen();
                    painter.setPen(op.dotted ? dotted : solid);
                    painter.drawLine(r.left, r.top, r.right, r.bottom);
                    painter.setPen(keep);
                    break;
                }
                case Op::Chart:
                    vq::DrawRecordChart(chart, set, op.record, noCaption, chartFont);
                    painter.drawImage(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top), chart,
                                      QRect(0, 0, vq::kChartWidth / 2, vq::kChartHeight));
                    break;
                }
            }
        }
        return painter.end();
    };

    const QString composedFile = QString::fromStdString(dir + "/" + name + ".pdf");
    const QString bareFile = QString::fromStdString(dir + "/" + name + "-bare.pdf");
    const Timing t = TimeBoth(composed, bare, composedFile, bareFile);
    int textsMissing = 0;
    const bool ok = t.ok && PdfHoldsTheComposition(composedFile.toStdString(), list, textsMissing);
    if (t.ok) {
        std::size_t texts = 0;
        for (const auto& page : list.pages)
            for (const Op& op : page) texts += op.kind == Op::Text;
        std::printf("bench_print: data sheet, %d results, %s, A4 at %d dpi, %zu pages\n", kResults,
                    charts ? "charts and results" : "results only, no charts", vq::kPrintDpi,
                    list.pages.size());
        std::printf("  PDF read back: %zu pages, %zu of %zu texts on their pages%s\n", list.pages.size(),
                    texts - static_cast<std::size_t>(textsMissing), texts, ok ? "" : " (WRONG)");
        PrintFigures(t, composedFile, bareFile);
    } else {
        std::fprintf(stderr, "bench_print: a PDF could not be written\n");
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    std::string pattern = (std::filesystem::temp_directory_path() / "vqbench-print-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const std::string dir = pattern;
    const std::string setPath = dir + "/VQ-BENCH (  1).meas";
    if (!WriteSetFile(setPath)) return 1;
    std::optional<vq::MeasurementSet> set = vq::ReadSetFile(setPath);
    if (!set) return 1;
    const vq::WorkingValues wv;
    vq::RateSet(*set, wv);
    vq::CaptionTable captions;
    if (!vq::LoadLanguageFile(std::string(VQ_SOURCE_DIR) + "/languages/english.lang", captions)) return 1;

    QFont chartFont(QStringLiteral("Tahoma"));
    chartFont.setStyleHint(QFont::SansSerif);
    chartFont.setPointSize(8);
    const std::u16string noCaption = vq::LookupCaption(captions, "Form1_No_Caption");

    // With charts, then results only: charts are most of the work on both sides, so the run
    // without them shows what the composition itself costs.
    bool ok = true;
    for (const bool charts : {true, false})
        ok = BenchSheet(*set, wv, captions, noCaption, chartFont, dir, charts) && ok;
    for (const bool charts : {true, false})
        ok = BenchReport(*set, wv, captions, noCaption, chartFont, dir, charts) && ok;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return ok ? 0 : 1;
}
