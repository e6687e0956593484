// Pagination and page drawing for printing and the preview.
#include "print/page_composition.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "lang/mnemonic.h"

namespace vq {

namespace {

// Limits in UTF-16 units, applied by Cut: the first to the page title, the second to the page
// label, the criteria line and the number line.
constexpr std::size_t kTitleLimit = 255;
constexpr std::size_t kLineLimit = 249;

// Widens each char on its own without decoding, so it suits plain ASCII only.
std::u16string Ascii(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

template <typename... T>
std::u16string Format(const char* fmt, T... values) {
    // Meant for short numeric fields: snprintf cuts the result to 63 characters, and an encoding
    // error gives an empty string.
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, fmt, values...);
    return n < 0 ? std::u16string() : Ascii(buffer);
}

std::u16string Cut(std::u16string text, std::size_t limit) {
    if (text.size() > limit) text.resize(limit);
    return text;
}

int Length(const std::u16string& text) { return static_cast<int>(text.size()); }

// The row offsets on a page are those of the printout, divided by `divisor` for the preview.
RowLayout PageRowLayout(int divisor) {
    static constexpr int kPrintOffsets[13] = {0, 350, 630, 910, 1225, 1575, 1855, 2135, 2415, 2695, 3010, 3290, 3605};
    RowLayout layout{{}, 2, 3, 2, 2, 2};
    // All offsets are multiples of five, so the preview's divisor of 5 loses nothing: 350 becomes
    // 70 and 3605 becomes 721.
    for (int k = 0; k < 13; ++k) layout.x[k] = kPrintOffsets[k] / divisor;
    return layout;
}

// The room a record must find to join a page, as opposed to RecordHeight, which is how far it
// moves the next one down. In the preview a chart with results reserves 250.
int BlockReservation(const PrintOptions& o, const PageMetrics& m) {
    return (o.charts ? m.chartReservation : 0) + (o.results ? m.resultsReservation : 0);
}

// The height a record's drawing takes.
int RecordHeight(const PrintOptions& o, const PageMetrics& m) {
    if (!o.charts && !o.results) return 0;
    // Must equal the distance PageDrawer::record moves y_, or pagination and drawing drift apart.
    // In preview pixels, both parts take 200 + 20 + 25 + 5 = 250, a chart alone 230 and results
    // alone 50. The first line step belongs to results only, since a chart alone is followed by a
    // single number line.
    return (o.charts ? m.chartHeight : 0) + (o.results ? m.firstLineStep : 0) + m.lineStep + m.belowRuleStep;
}

int RecordCount(const MeasurementSet& set) {
    // The stored count and the number of loaded records may differ. The smaller one is used, and
    // never less than zero, so an index below it is valid in records.
    return std::max(0, std::min(set.count, static_cast<int32_t>(set.records.size())));
}

struct Placement {
    int record;
    int page;
};

// The single pagination rule: the first included record of a page stands at Y0; a further one
// joins the page while its top plus the block reservation and the bottom reserve fit the page.
std::vector<Placement> Paginate(const PageContent& content, const PageMetrics& m) {
    std::vector<Placement> placed;
    const int reservation = BlockReservation(content.options, m);
    const int height = RecordHeight(content.options, m);
    int page = 0;
    int y = m.firstBlockTop;
    for (int i = 0; i < RecordCount(content.set); ++i) {
        if (!IsIncluded(content, i)) continue;
        // In the preview with charts and results, tops fall at 146, 396, 646 and 896. The next,
        // 1146, would need 1146 + 250 + 60 = 1456 of 1400 and moves to a new page. The test for
        // empty keeps the first record on page 0 however short the page is, and the record that
        // opens a page is not tested again, so no page stays blank.
        if (!placed.empty() && y + reservation + m.bottomReserve > m.pageHeight) {
            ++page;
            y = m.firstBlockTop;
        }
        placed.push_back({i, page});
        y += height;
    }
    return placed;
}

// Draws one page from top to bottom, with y_ as the running position. The header has to come
// first, because it clears the page and sets y_; then record is called for each record in order. A
// new page needs a new drawer, as the criteria block is drawn once per object.
class PageDrawer {
public:
    PageDrawer(Canvas& canvas, const PageContent& content, const PageMetrics& m)
        : canvas_(canvas), content_(content), m_(m) {
        plain_.pointSize = m.pointSize;
        plain_.pitch = m.charWidth;
    }

    void header(int page, int pages) {
        canvas_.fillRect({0, 0, m_.fillRight, m_.pageHeight});
        setFont(plain_);
        // A live result has no file: its pages carry the chart strip's title of the preview.
        const std::u16string title = content_.set.sourcePath.empty() ? caption("Form1_VQ_PREVIEW_Caption")
                                                                     : PageTitle(content_.set.sourcePath);
        // Centred by character count, which works because every character advances charWidth. In
        // the preview 20 characters start at (1000 - 140) / 2 = 430, and a title wider than the
        // page starts at 0.
        canvas_.drawText(std::max(0, (m_.titleWidth - m_.charWidth * Length(title)) / 2), m_.titleTop, title);
        // Pages count from zero inside and from one on paper: page 0 of 3 adds "  1/ 3".
        const std::u16string label =
            Cut(caption("Form8_Page_Caption") + Format(" %2d/%2d", page + 1, pages), kLineLimit);
        // Ends one character before the right edge: in the preview 11 characters start at 944 - 7
        // * 12 = 860.
        canvas_.drawText(m_.rightEdge - m_.charWidth * (Length(label) + 1), m_.titleTop, label);
        drawFields(m_.headTop, FormatWithoutArguments(caption("Form1_Table_Head_Caption")));
        y_ = m_.headTop;
    }

    // The criteria block is put off until the first record, so a page without records shows the
    // header alone.
    void record(int index) {
        const PrintOptions& o = content_.options;
        if (criteriaPending_) criteriaBlock();
        if (o.charts) chart(index);
        if (o.results) lines(index);
        if (o.charts && !o.results) numberLine(index);
    }

private:
    // Pages show captions of controls (the rating words, "Pulsation Preview") without their keyboard letters.
    std::u16string caption(const char* key) const {
        return WithoutMnemonic(LookupCaption(content_.captions, std::string_view(key)));
    }

    void setFont(const CanvasFont& font) { canvas_.setFont(font); }

    // The head and the criteria line field by field, each over its values.
    void drawFields(int y, const std::u16string& text) {
        // The head and the criteria pass through the same placement with the same row layout as
        // the results, which keeps the columns in line.
        for (const PlacedField& field : PlaceTableFields(text, m_.row, m_.charWidth))
            canvas_.drawText(m_.leftMargin + field.x, y, field.text);
    }

    // Its steps add up to the distance between headTop and firstBlockTop. In the preview the rule
    // is at 118, the text at 123, the second rule at 141 and the first record at 146, where
    // Paginate expects it.
    void criteriaBlock() {
        y_ += m_.ruleGap;
        canvas_.drawLine(m_.leftMargin, y_, m_.rightEdge, y_, false);
        y_ += m_.belowRuleGap;
        drawFields(y_, Cut(CriteriaRowText(caption("Form1_Criteria_Caption"), content_.wv), kLineLimit));
        y_ += m_.ruleGap;
        canvas_.drawLine(m_.leftMargin, y_, m_.rightEdge, y_, false);
        y_ += m_.belowRuleGap;
        criteriaPending_ = false;
    }

    void chart(int index) {
        // Both the callback and the image may be missing. The space is still used up, so the
        // records below stay where pagination put them.
        const CanvasImage* image = content_.drawChart ? content_.drawChart(index) : nullptr;
        // Only the left half of the image is copied, stretched to the width between the margins.
        if (image) canvas_.stretchCopy(*image, {0, 0, image->width() / 2, image->height()}, {m_.leftMargin, y_, m_.rightEdge, y_ + m_.chartHeight});
        y_ += m_.chartHeight;
    }

    void lines(int index) {
        const MeasurementRecord& r = content_.set.records[static_cast<std::size_t>(index)];
        const std::vector<RowItem> items =
            ResultRowItems(r, content_.wv, content_.ratingSwitch, caption("Form1_Good_Caption"),
                           caption("Form1_Wrong_Caption"), m_.row);
        // Items are drawn by their line number, whatever their order in the list; a number other
        // than 1 or 2 would not be drawn.
        for (int line = 1; line <= 2; ++line) {
            for (const RowItem& item : items) {
                if (item.line != line) continue;
                if (item.red) {
                    CanvasFont emphasis = plain_;
                    emphasis.colour = kCanvasRed;
                    emphasis.underline = true;
                    // A rating word is never bold, even where the page uses bold for emphasis.
                    emphasis.bold = m_.emphasisBold && !item.ratingWord;
                    setFont(emphasis);
                    canvas_.drawText(m_.leftMargin + item.x, y_, item.text);
                    // The canvas keeps the last font set, so the plain one is restored before the
                    // next item.
                    setFont(plain_);
                } else {
                    canvas_.drawText(m_.leftMargin + item.x, y_, item.text);
                }
            }
            y_ += line == 1 ? m_.firstLineStep : m_.lineStep;
        }
        canvas_.drawLine(m_.leftMargin, y_, m_.rightEdge, y_, true);
        y_ += m_.belowRuleStep;
    }

    void numberLine(int index) {
        const MeasurementRecord& r = content_.set.records[static_cast<std::size_t>(index)];
        CanvasFont font = plain_;
        font.colour = r.good == 0 ? kCanvasRed : kCanvasBlack;
        setFont(font);
        std::u16string word;
        if (content_.ratingSwitch) word = caption(r.good ? "Form1_Good_Caption" : "Form1_Wrong_Caption");
        // Padded on the left to six characters, so "Good" becomes "  Good" and record 12 reads "
        // 12  Good". With ratings switched off six spaces remain, and the colour alone still shows
        // the rating.
        if (word.size() < 6) word.insert(0, 6 - word.size(), u' ');
        canvas_.drawText(m_.leftMargin, y_, Cut(Format("%4d", static_cast<int>(static_cast<int16_t>(r.number))) + word, kLineLimit));
        y_ += m_.lineStep;
        setFont(plain_);
        canvas_.drawLine(m_.leftMargin, y_, m_.numberRuleRight, y_, true);
        y_ += m_.belowRuleStep;
    }

    Canvas& canvas_;
    const PageContent& content_;
    const PageMetrics& m_;
    CanvasFont plain_;
    int y_ = 0;
    bool criteriaPending_ = true;
};

}  // namespace

namespace {

// The distances both pages share, `scale` page pixels to a preview pixel.
PageMetrics ScaledMetrics(int scale) {
    // The scale is 5 for print and 1 for the preview, so both break pages by the same proportions.
    // firstBlockTop is headTop plus two rule gaps and two gaps below a rule: 146 in the preview,
    // 730 in print.
    PageMetrics m;
    m.charWidth = 7 * scale;
    m.titleTop = 20 * scale;
    m.headTop = 100 * scale;
    m.ruleGap = 18 * scale;
    m.belowRuleGap = 5 * scale;
    m.firstBlockTop = m.headTop + 2 * (m.ruleGap + m.belowRuleGap);
    m.chartHeight = 200 * scale;
    m.firstLineStep = 20 * scale;
    m.lineStep = 25 * scale;
    m.belowRuleStep = 5 * scale;
    m.chartReservation = 200 * scale;
    m.resultsReservation = 50 * scale;
    m.bottomReserve = 60 * scale;
    return m;
}

}  // namespace

PageMetrics PrintMetrics(int width, int height) {
    PageMetrics m = ScaledMetrics(5);
    m.pageWidth = width;
    m.pageHeight = height;
    m.leftMargin = 350;
    // The right margin equals the left one, so a width of 4000 puts the edge at 3650. The title is
    // centred between 0 and this edge, not across the full width.
    m.rightEdge = width - 350;
    m.fillRight = m.rightEdge;
    m.titleWidth = m.rightEdge;
    m.numberRuleRight = m.rightEdge;
    m.pointSize = 7;
    m.emphasisBold = true;
    m.row = PageRowLayout(1);
    return m;
}

PageMetrics PreviewMetrics() {
    PageMetrics m = ScaledMetrics(1);
    m.pageWidth = 1000;
    m.pageHeight = 1400;
    m.leftMargin = 56;
    m.rightEdge = 944;
    m.fillRight = m.pageWidth;
    m.titleWidth = m.pageWidth;
    m.numberRuleRight = m.pageWidth;
    m.pointSize = 9;
    m.emphasisBold = false;
    // The divisor matches the ratio of the two scales: a character is 35 pixels wide in print and
    // 7 here, so the columns hold the same number of characters.
    m.row = PageRowLayout(5);
    return m;
}

// The one test for inclusion, shared by pagination and IncludedCount. The mark is looked at only
// when the options ask for marked records.
bool IsIncluded(const PageContent& content, int index) {
    return !content.options.onlyMarked || content.set.isMarked(index);
}

int IncludedCount(const PageContent& content) {
    int n = 0;
    for (int i = 0; i < RecordCount(content.set); ++i) n += IsIncluded(content, i) ? 1 : 0;
    return n;
}

int CountPages(const PageContent& content, const PageMetrics& metrics) {
    const std::vector<Placement> placed = Paginate(content, metrics);
    // With nothing to place there is still one page, which carries the header alone; DrawPage
    // applies the same rule.
    return placed.empty() ? 1 : placed.back().page + 1;
}

int FirstRecordOfPage(const PageContent& content, const PageMetrics& metrics, int page) {
    // Records are placed in rising order, so the first match is the topmost on the page. A page
    // without records gives -1.
    for (const Placement& p : Paginate(content, metrics))
        if (p.page == page) return p.record;
    return -1;
}

// Works out the pagination afresh on each call, so pages can be drawn in any order and repeatedly.
// A page number outside the range gets a header without records.
void DrawPage(Canvas& canvas, const PageContent& content, const PageMetrics& metrics, int page) {
    const std::vector<Placement> placed = Paginate(content, metrics);
    const int pages = placed.empty() ? 1 : placed.back().page + 1;
    PageDrawer drawer(canvas, content, metrics);
    drawer.header(page, pages);
    for (const Placement& p : placed)
        if (p.page == page) drawer.record(p.record);
}

PrintCheck CheckPrint(int pageWidth, int pageHeight, const PageContent& content) {
    if (pageWidth < kMinPageWidth || pageHeight < kMinPageHeight) return PrintCheck::PageTooSmall;
    const PrintOptions& o = content.options;
    // The page size was tested first, so its message wins when both apply. An empty set passes
    // when all records are asked for, and gives one page with the header alone.
    if ((o.onlyMarked && IncludedCount(content) == 0) || (!o.charts && !o.results)) return PrintCheck::NothingChosen;
    return PrintCheck::Print;
}

const char* PrintCheckMessageKey(PrintCheck check) {
    switch (check) {
    case PrintCheck::PageTooSmall: return "Form6_Required_Page_Format_Caption";
    case PrintCheck::NothingChosen: return "Form7_Nothing_Marked_Caption";
    case PrintCheck::Print: break;
    }
    // Only Print comes here, as it has no message to show.
    return "";
}

std::u16string PageTitle(const std::string& sourcePath) {
    const std::size_t slash = sourcePath.find_last_of('/');
    // Takes what follows the last slash: "a/b/set.meas" gives "set.meas", and a path without a
    // slash is used whole.
    return Cut(ToU16(slash == std::string::npos ? sourcePath : sourcePath.substr(slash + 1)), kTitleLimit);
}

}  // namespace vq
