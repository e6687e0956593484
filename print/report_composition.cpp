// Composing the test report's pages and drawing them.
#include "print/report_composition.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "lang/caption_table.h"
#include "lang/mnemonic.h"
#include "measure/result_rows.h"
#include "print/page_composition.h"
#include "print/report_texts.h"
#include "print/report_values.h"

namespace vq {

namespace {

constexpr int kColumns = 106;  // the table's width in characters
constexpr int kLabelWidth = 24;  // header labels; values start at this column

// Columns of the result table, in characters from L.
enum Column {
    kNumber = 0, kTime = 5, kChannel = 22, kV = 25, kR = 31, kL = 37, kA = 43, kB = 49, kC = 55, kD = 61,
    kAB = 67, kCD = 73, kMsA = 80, kMsB = 85, kMsC = 90, kMsD = 95, kVerdict = 100
};
constexpr int kValueWidth = 5;
constexpr int kMsWidth = 4;
constexpr int kVerdictWidth = kColumns - kVerdict;


std::u16string Number(long long n) { return ToU16(std::to_string(n)); }

std::u16string RightAligned(std::u16string text, int width) {
    if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), u' ');
    return text;
}

std::u16string DateText(const MeasurementRecord& r) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d %02d:%02d", r.day, r.month, r.year + 2000, r.hour, r.minute);
    return ToU16(buffer);
}

auto StampKey(const MeasurementRecord& r) { return std::make_tuple(r.year, r.month, r.day, r.hour, r.minute, r.second); }

// The first and last time stamps of the records, "first – last" (one when they are the same).
std::u16string TestDates(const MeasurementSet& set, const std::vector<int>& records) {
    if (records.empty()) return {};
    const MeasurementRecord* first = &set.records[static_cast<std::size_t>(records.front())];
    const MeasurementRecord* last = first;
    for (int i : records) {
        const MeasurementRecord& r = set.records[static_cast<std::size_t>(i)];
        if (StampKey(r) < StampKey(*first)) first = &r;
        if (StampKey(r) > StampKey(*last)) last = &r;
    }
    const std::u16string a = DateText(*first), b = DateText(*last);
    return a == b ? a : a + u" \u2013 " + b;
}

std::u16string MsText(int phase, int rate) {
    const std::optional<long long> ms = PhaseMilliseconds(phase, rate);
    if (!ms) return RightAligned(u"-", kMsWidth);
    if (*ms > 9999) return u">9999";
    if (*ms < -999) return u"<-999";
    return RightAligned(Number(*ms), kMsWidth);
}

class Composer {
public:
    Composer(const ReportContent& content, const ReportMetrics& m) : c_(content), m_(m) {
        body_.pointSize = 8;
        body_.pitch = m.pitch;
        bold_ = body_;
        bold_.bold = true;
        red_ = body_;
        red_.colour = kCanvasRed;
        title_ = bold_;
        title_.pointSize = 10;
        title_.pitch = m.pitch * 5 / 4;
        records_ = ReportRecords(content);
    }

    std::vector<ReportPage> compose() {
        newPage();
        headerFields();
        resultTable();
        summary();
        remarks();
        signatures();
        charts();
        pageLabels();
        return std::move(pages_);
    }

private:
    // The report shares captions with controls ("Charts"): printed without their keyboard letters.
    std::u16string caption(const char* key) const { return WithoutMnemonic(ReportCaption(c_.captions, key)); }
    int x(int column) const { return m_.L + column * m_.pitch; }

    void text(int column, std::u16string s, const CanvasFont& font) {
        if (s.empty()) return;
        s = CutText(s, kColumns - column);
        pages_.back().texts.push_back({x(column), y_, std::move(s), font});
    }
    void rule(int fromColumn, int toColumn, bool dotted, int at) {
        pages_.back().rules.push_back({x(fromColumn), at, x(toColumn), at, dotted});
    }

    void newPage() {
        pages_.emplace_back();
        y_ = m_.top;
        text(0, CutText(caption("Report_Title"), 70), title_);
        y_ = m_.top + m_.line * 3 / 2;
        rule(0, kColumns, false, y_);
        y_ += m_.line;
        if (continuation_) continuation_();
    }
    // Starts a new page unless `height` still fits on this one.
    void room(int height) {
        if (y_ + height > m_.bottom) newPage();
    }
    void gap(int lines2) { y_ += m_.line * lines2 / 2; }

    // A label and its value, wrapped; a blank value gets a dotted line to write on.
    void field(const char* key, const std::u16string& value, int maxLines) {
        const std::vector<std::u16string> lines = WrapText(value, kColumns - kLabelWidth, maxLines);
        room(m_.line * std::max<int>(1, static_cast<int>(lines.size())));
        text(0, CutText(caption(key), kLabelWidth - 1), bold_);
        if (lines.empty()) rule(kLabelWidth, kLabelWidth + 40, true, y_ + m_.line * 3 / 4);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            if (k > 0) y_ += m_.line;
            text(kLabelWidth, lines[k], body_);
        }
        y_ += m_.line;
    }

    void headerFields() {
        const ReportInfo& i = c_.info;
        field("Report_Customer", i.customer, 2);
        field("Report_Address", i.address, 3);
        field("Report_Installation", i.installation, 2);
        field("Report_Technician", i.technician, 1);
        field("Report_Company", i.company, 2);
        field("Report_Test_Date", TestDates(c_.set, records_), 1);
        field("Report_Report_Date", DateOnly(c_.reportDate), 1);
        field("Report_Instrument", i.instrument, 2);
        field("Report_Set_File", PageTitle(c_.set.sourcePath), 2);
        field("Report_Working_Values", WorkingValuesText(c_.wv), 2);
        gap(2);
    }

    static std::u16string DateOnly(const ReportDate& d) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%02d-%02d-%04d", d.day, d.month, d.year);
        return ToU16(buffer);
    }

    void tableHead() {
        auto right = [&](int column, int width, const std::u16string& s, const CanvasFont& f) {
            const std::u16string cut = CutText(s, width);
            text(column + width - static_cast<int>(cut.size()), cut, f);
        };
        text(kNumber, CutText(caption("Report_Head_Number"), kTime - kNumber - 1), bold_);
        text(kTime, CutText(caption("Report_Head_Time"), kChannel - kTime - 1), bold_);
        text(kChannel, CutText(caption("Report_Head_Channel"), kV - kChannel - 1), bold_);
        const std::pair<int, const char16_t*> values[] = {{kV, u"V"}, {kR, u"R"}, {kL, u"L"}, {kA, u"A"}, {kB, u"B"},
                                                          {kC, u"C"}, {kD, u"D"}, {kAB, u"A+B"}, {kCD, u"C+D"}};
        for (const auto& [column, name] : values) right(column, kValueWidth, name, bold_);
        const std::pair<int, const char16_t*> ms[] = {{kMsA, u"A"}, {kMsB, u"B"}, {kMsC, u"C"}, {kMsD, u"D"}};
        for (const auto& [column, name] : ms) right(column, kMsWidth, name, bold_);
        text(kVerdict, CutText(caption("Report_Head_Verdict"), kVerdictWidth), bold_);
        y_ += m_.line;
        const std::pair<int, const char16_t*> units[] = {{kV, u"kPa"}, {kR, u"1/min"}, {kL, u"%"}, {kA, u"%"},
                                                         {kB, u"%"}, {kC, u"%"}, {kD, u"%"}, {kAB, u"%"}, {kCD, u"%"}};
        for (const auto& [column, unit] : units) right(column, kValueWidth, unit, body_);
        for (const auto& [column, name] : ms) right(column, kMsWidth, u"ms", body_);
        y_ += m_.line;
        rule(0, kColumns, false, y_);
        y_ += m_.line / 4;
    }

    void resultTable() {
        if (records_.empty()) {
            room(m_.line);
            text(0, caption("Report_No_Results"), body_);
            y_ += m_.line;
            gap(2);
            return;
        }
        room(m_.line * 6);
        tableHead();
        continuation_ = [this] { tableHead(); };
        RowLayout layout{{}, 3, 3, 3, 3, 2};
        const int columns[13] = {kNumber, 0, kChannel, kV, kR, kL, kA, kB, kC, kD, kAB, kCD, kTime};
        for (int k = 0; k < 13; ++k) layout.x[k] = columns[k];  // in characters here
        const std::u16string outside = caption("Report_Outside");
        for (int index : records_) {
            const MeasurementRecord& r = c_.set.records[static_cast<std::size_t>(index)];
            const bool good = RateRecord(r, c_.wv);
            MeasurementRecord rated = r;
            rated.good = good ? 1 : 0;
            std::u16string failed;
            for (const std::u16string& f : FailedLimits(r, c_.wv, outside)) failed += (failed.empty() ? u"" : u", ") + f;
            const std::vector<std::u16string> failedLines = WrapText(failed, kColumns - kTime, 2);
            room(m_.line * (2 + static_cast<int>(failedLines.size())) + m_.line / 2);
            const std::vector<RowItem> items = ResultRowItems(rated, c_.wv, true, u"", u"", layout);
            const ChannelValues* channels[2] = {&r.channel1, &r.channel2};
            for (int line = 1; line <= 2; ++line) {
                for (const RowItem& item : items)
                    if (item.line == line && !item.ratingWord) text(item.x, item.text, item.red ? red_ : body_);
                const ChannelValues& ch = *channels[line - 1];
                text(kMsA, MsText(ch.phaseA, r.rate), body_);
                text(kMsB, MsText(ch.phaseB, r.rate), body_);
                text(kMsC, MsText(ch.phaseC, r.rate), body_);
                text(kMsD, MsText(ch.phaseD, r.rate), body_);
                if (line == 1) text(kVerdict, CutText(caption(good ? "Report_Good" : "Report_Wrong"), kVerdictWidth), good ? body_ : red_);
                y_ += m_.line;
            }
            for (const std::u16string& f : failedLines) {
                text(kTime, f, red_);
                y_ += m_.line;
            }
            rule(0, kColumns, true, y_ + m_.line / 8);
            y_ += m_.line / 4;
        }
        continuation_ = nullptr;
        gap(2);
    }

    void summary() {
        const ReportSummary s = Summarise(c_.set.records, records_, c_.wv);
        const int wrong = s.tested - s.good;
        std::u16string numbers;
        for (int n : s.wrongNumbers) numbers += (numbers.empty() ? u"" : u", ") + Number(n);
        const std::u16string wrongLabel = caption("Report_Wrong_Numbers");
        const int indent = std::min<int>(static_cast<int>(wrongLabel.size()) + 1, kLabelWidth);
        const std::vector<std::u16string> numberLines = WrapText(numbers, kColumns - indent, 4);
        room(m_.line * (8 + static_cast<int>(numberLines.size())));
        text(0, caption("Report_Summary"), bold_);
        y_ += m_.line * 3 / 2;
        text(0, Substitute(caption("Report_Tested"), {Number(s.tested), Number(s.good), Number(wrong)}), body_);
        y_ += m_.line;
        if (!numberLines.empty()) {
            text(0, CutText(wrongLabel, indent - 1), body_);
            for (const std::u16string& l : numberLines) {
                text(indent, l, body_);
                y_ += m_.line;
            }
        }
        if (s.tested > 0) {
            constexpr int kMean = 16, kMin = 28, kMax = 40, kWidth = 10;
            auto right = [&](int column, const std::u16string& v, const CanvasFont& f) {
                const std::u16string cut = CutText(v, kWidth);
                text(column + kWidth - static_cast<int>(cut.size()), cut, f);
            };
            y_ += m_.line / 2;
            right(kMean, caption("Report_Mean"), bold_);
            right(kMin, caption("Report_Minimum"), bold_);
            right(kMax, caption("Report_Maximum"), bold_);
            y_ += m_.line;
            const std::pair<const char16_t*, const Spread*> rows[] = {
                {u"R [1/min]", &s.rate}, {u"A+B [%]", &s.phaseAB}, {u"L [%]", &s.limping}};
            for (const auto& [name, spread] : rows) {
                text(0, name, body_);
                right(kMean, ToU16(FormatTenths(spread->mean(), 3)), body_);
                right(kMin, ToU16(FormatTenths(spread->min, 3)), body_);
                right(kMax, ToU16(FormatTenths(spread->max, 3)), body_);
                y_ += m_.line;
            }
            y_ += m_.line / 2;
            std::u16string overall = wrong == 0   ? caption("Report_All_Within")
                                     : wrong == 1 ? caption("Report_One_Outside")
                                                  : Substitute(caption("Report_N_Outside"), {Number(wrong)});
            text(0, overall, bold_);
            y_ += m_.line;
        }
        gap(2);
    }

    void remarks() {
        const std::vector<std::u16string> lines = WrapText(c_.info.remarks, kColumns, 20);
        room(m_.line * (2 + std::max<int>(3, static_cast<int>(lines.size()))));
        text(0, caption("Report_Remarks"), bold_);
        y_ += m_.line * 3 / 2;
        if (lines.empty()) {
            for (int k = 0; k < 3; ++k) {
                rule(0, kColumns, true, y_ + m_.line * 3 / 4);
                y_ += m_.line;
            }
        }
        for (const std::u16string& l : lines) {
            text(0, l, body_);
            y_ += m_.line;
        }
        gap(2);
    }

    void signatures() {
        constexpr int kHalf = 46, kSecond = 60;
        room(m_.line * 7);
        std::u16string where = c_.info.place;
        where += (where.empty() ? u"" : u", ") + DateOnly(c_.reportDate);
        const std::u16string label = caption("Report_Place_Date");
        const int indent = std::min<int>(static_cast<int>(label.size()) + 1, kLabelWidth);
        text(0, CutText(label, indent - 1), bold_);
        text(indent, where, body_);
        y_ += m_.line * 4;
        rule(0, kHalf, false, y_);
        rule(kSecond, kColumns, false, y_);
        y_ += m_.line / 4;
        text(0, CutText(caption("Report_Signature_Technician"), kHalf), body_);
        text(kSecond, CutText(caption("Report_Signature_Customer"), kColumns - kSecond), body_);
        y_ += m_.line;
        text(0, CutText(c_.info.technician, kHalf), body_);
        text(kSecond, CutText(c_.info.customer, kColumns - kSecond), body_);
        y_ += m_.line;
    }

    void legend() {
        text(0, caption("Report_Charts"), bold_);
        CanvasFont green = bold_, blue = bold_;
        green.colour = kCanvasGreen;
        blue.colour = kCanvasBlue;
        const std::u16string one = CutText(caption("Report_Channel_1"), 30), two = CutText(caption("Report_Channel_2"), 30);
        constexpr int kFirst = 40;
        const int second = kFirst + 4 + static_cast<int>(one.size()) + 3;
        text(kFirst, u"\u2014\u2014\u2014", green);
        text(kFirst + 4, one, body_);
        text(second, u"\u2014\u2014\u2014", blue);
        text(second + 4, two, body_);
        y_ += m_.line * 3 / 2;
    }

    void charts() {
        if (!c_.charts || records_.empty()) return;
        continuation_ = nullptr;
        newPage();
        legend();
        continuation_ = [this] { legend(); };
        const int width = m_.R - m_.L;
        const int height = width * 260 / 2000;
        for (int index : records_) {
            const MeasurementRecord& r = c_.set.records[static_cast<std::size_t>(index)];
            room(m_.line * 5 / 4 + height + m_.line / 2);
            const bool good = RateRecord(r, c_.wv);
            text(0, caption("Report_Head_Number") + u" " + Number(static_cast<int16_t>(r.number)), bold_);
            text(12, DateText(r), body_);
            text(32, CutText(caption(good ? "Report_Good" : "Report_Wrong"), kVerdictWidth), good ? body_ : red_);
            y_ += m_.line + m_.line / 4;
            pages_.back().charts.push_back({index, {m_.L, y_, m_.R, y_ + height}});
            y_ += height + m_.line / 2;
        }
        continuation_ = nullptr;
    }

    void pageLabels() {
        const int n = static_cast<int>(pages_.size());
        for (int p = 0; p < n; ++p) {
            const std::u16string label = CutText(Substitute(caption("Report_Page_Of"), {Number(p + 1), Number(n)}), 30);
            pages_[static_cast<std::size_t>(p)].texts.push_back(
                {m_.R - static_cast<int>(label.size()) * m_.pitch, m_.top + m_.line / 4, label, body_});
        }
    }

    const ReportContent& c_;
    const ReportMetrics& m_;
    CanvasFont body_, bold_, red_, title_;
    std::vector<int> records_;
    std::vector<ReportPage> pages_;
    std::function<void()> continuation_;  // what a page continued from the one before starts with
    int y_ = 0;
};

}  // namespace

ReportMetrics ReportPageMetrics(int P, int H) {
    ReportMetrics m;
    m.P = P;
    m.H = H;
    m.L = 350;
    m.R = P - 350;
    m.top = 300;
    m.bottom = H - 350;
    m.pitch = std::max(1, std::min(40, (m.R - m.L) / kColumns));
    m.line = 2 * m.pitch;
    m.columns = kColumns;
    return m;
}

std::vector<int> ReportRecords(const ReportContent& content) {
    std::vector<int> out;
    const int n = std::max(0, std::min(content.set.count, static_cast<int32_t>(content.set.records.size())));
    for (int i = 0; i < n; ++i)
        if (!content.onlyMarked || content.set.isMarked(i)) out.push_back(i);
    return out;
}

std::vector<ReportPage> ComposeReport(const ReportContent& content, const ReportMetrics& metrics) {
    return Composer(content, metrics).compose();
}

void DrawReportPage(Canvas& canvas, const ReportPage& page, const ReportMetrics& m,
                    const std::function<const CanvasImage*(int index)>& drawChart) {
    canvas.fillRect({0, 0, m.P, m.H});
    for (const ReportText& t : page.texts) {
        canvas.setFont(t.font);
        canvas.drawText(t.x, t.y, t.text);
    }
    for (const ReportRule& r : page.rules) canvas.drawLine(r.x1, r.y1, r.x2, r.y2, r.dotted);
    for (const ReportChart& c : page.charts) {
        const CanvasImage* image = drawChart ? drawChart(c.record) : nullptr;
        if (image) canvas.stretchCopy(*image, {0, 0, image->width(), image->height()}, c.to);
        canvas.drawLine(c.to.left, c.to.top, c.to.right, c.to.top, false);
        canvas.drawLine(c.to.left, c.to.bottom, c.to.right, c.to.bottom, false);
    }
}

ReportMetadata ReportDocumentMetadata(const ReportContent& content) {
    ReportMetadata meta;
    meta.title = ReportCaption(content.captions, "Report_Title");
    const std::u16string file = PageTitle(content.set.sourcePath);
    if (!file.empty()) meta.title += u" \u2013 " + file;
    meta.author = content.info.technician;
    meta.subject = content.info.customer;
    const std::u16string dates = TestDates(content.set, ReportRecords(content));
    if (!dates.empty()) meta.subject += (meta.subject.empty() ? u"" : u", ") + dates;
    for (std::u16string* s : {&meta.title, &meta.author, &meta.subject})
        for (char16_t& ch : *s)
            if (ch == u'\n') ch = u' ';
    return meta;
}

std::u16string Substitute(std::u16string text, const std::vector<std::u16string>& arguments) {
    for (std::size_t k = arguments.size(); k-- > 0;) {
        const std::u16string mark = u"%" + Number(static_cast<long long>(k + 1));
        for (std::size_t at = text.find(mark); at != std::u16string::npos; at = text.find(mark, at + arguments[k].size()))
            text.replace(at, mark.size(), arguments[k]);
    }
    return text;
}

}  // namespace vq
