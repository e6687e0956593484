// The Farms window: its lists, table and trend chart over the archive, the worker thread of
// imports and rebuilds, and the archive's failures in words.
#include "archive/ui/farms_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstring>
#include <filesystem>

#include "archive/farms_view.h"
#include "print/report_info.h"
#include "ui_common/modal_window.h"

namespace vq {

namespace {

// The English texts of this window, for a language file that lacks them.
const DefaultCaption kDefaults[] = {
    {"Farms_Window_Caption", "Farms"},
    {"Farms_Search_Label", "Search:"},
    {"Farms_Customers_Caption", "Customers"},
    {"Farms_Name_Column", "Customer"},
    {"Farms_Last_Visit_Column", "Last Visit"},
    {"Farms_Next_Test_Column", "Next Test"},
    {"Farms_Overdue", "overdue"},
    {"Farms_Visits_Caption", "Visits"},
    {"Farms_Date_Column", "Date"},
    {"Farms_Report_Column", "Report No."},
    {"Farms_Technician_Column", "Technician"},
    {"Farms_Results_Column", "Results"},
    {"Farms_Wrong_Column", "Wrong"},
    {"Farms_Set_File_Column", "Set File"},
    {"Farms_Set_In_Place", "in place"},
    {"Farms_Set_Missing", "set file missing"},
    {"Farms_Set_Changed", "changed since archived"},
    {"Farms_Choose_Figure", "Figure:"},
    {"Farms_Figure_B", "B %"},
    {"Farms_Figure_D", "D ms"},
    {"Farms_Figure_AB", "A+B %"},
    {"Farms_Figure_R", "Rate 1/min"},
    {"Farms_Figure_L", "Limping %"},
    {"Farms_Figure_V", "Vacuum kPa"},
    {"Farms_Fails", "fails"},
    {"Farms_Not_Tested", "not tested"},
    {"Farms_Trend_Caption", "Trend of %1"},
    {"Farms_Trend_Pick", "Pick a unit in the table to see its trend."},
    {"Farms_Limit_Low", "limit: at least %1"},
    {"Farms_Limit_High", "limit: at most %1"},
    {"Farms_Compare_Button", "Compare with Previous Visit"},
    {"Farms_Open_Visit_Button", "Open Visit"},
    {"Farms_Import_Button", "Import Set..."},
    {"Farms_Rebuild_Button", "Rebuild"},
    {"Farms_Close_Button", "Close"},
    {"Farms_Worse", "Worse since the previous visit (Good, now Wrong):"},
    {"Farms_Mended", "Mended since the previous visit (Wrong, now Good):"},
    {"Farms_None", "none"},
    {"Farms_No_Previous", "This is the customer's first visit: there is nothing to compare it with."},
    {"Farms_Pick_Visit", "Pick a visit in the list first."},
    {"Farms_Set_Missing_Message", "The set file of this visit is missing; the visit stays in the archive:"},
    {"Farms_Sets_Filter", "Measurement Sets"},
    {"Farms_Customer_Prompt", "Customer or farm of this set (its report file names none):"},
    {"Farms_Locked",
     "The archive is in use by another program. Close that program (another VQ-SERVICE or vqtool) and try again."},
    {"Farms_Locked_Retrying", "The archive is in use by another program. Trying again..."},
    {"Farms_Damaged",
     "The archive is damaged, so nothing in it was changed. Rebuild it now from the set files and their report "
     "files? The damaged file is kept beside it."},
    {"Farms_Write_Failed",
     "The archive could not be written (disk full, read-only or an input/output error). The change was undone."},
    {"Farms_Too_New", "The archive was made by a newer VQ-SERVICE. It is left as it is."},
    {"Farms_Damaged_Open_Farms",
     "The archive is damaged, so nothing in it was changed. Open PC, Farms... to rebuild it from the set files."},
    {"Farms_Cannot_Open", "The archive cannot be opened:"},
    {"Farms_Failed", "The archive refused the change. It was undone:"},
    {"Farms_Importing", "Importing the set..."},
    {"Farms_Rebuilding", "Rebuilding the archive from the set files..."},
    {"Farms_Added", "Added to the archive as a new visit:"},
    {"Farms_Updated", "The archived visit was brought up to date:"},
    {"Farms_Moved", "The archived visit now follows the set file's new name:"},
    {"Farms_Changed_Question",
     "This set file changed since it was archived (another SHA-256). Replace the archived visit with what the file "
     "holds now?"},
    {"Farms_Unreadable", "The set file cannot be read:"},
    {"Farms_Empty", "The set file holds no whole result:"},
    {"Farms_No_Customer", "No customer was given, so the set was not archived:"},
    {"Farms_Rebuilt", "The archive was made anew from the set files: %1 visits."},
    {"Farms_Skipped", "Not archived:"},
    {"Farms_Damaged_Kept", "The damaged archive was kept as:"},
    {"Form1_Farms_Caption", "&Farms..."},
    {"Form1_Add_To_Archive_Caption", "Add to &Archive..."},
};

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Makes a flat list that allows one selected row. The callers keep a database id in column 0 under
// Qt::UserRole, which chosenCustomer() and chosenVisit() read back.
QTreeWidget* MakeList(QWidget* parent, const QStringList& columns, const QString& name) {
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setColumnCount(static_cast<int>(columns.size()));
    list->setHeaderLabels(columns);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list->header()->setStretchLastSection(true);
    list->setAccessibleName(name);
    return list;
}

// The two arrays run in parallel: the figure box is filled from the keys in this order, and
// figure() uses the box's index to look into the figures. A new figure needs an entry at the same
// place in both, and the upper bound in figure() raised.
constexpr Figure kFigures[] = {Figure::B, Figure::D, Figure::AB, Figure::R, Figure::L, Figure::V};
const char* const kFigureKeys[] = {"Farms_Figure_B", "Farms_Figure_D", "Farms_Figure_AB",
                                   "Farms_Figure_R", "Farms_Figure_L", "Farms_Figure_V"};

const QColor kFailColour(255, 205, 205);

}  // namespace

// The worker's progress and its end, shared by the window and the worker thread.
struct FarmsWindow::Work {
    // The job stores `done` before `total`, so once workTick() sees a total above 0 there is a
    // count to go with it. A total of 0 means no progress has been told yet.
    std::atomic<int> done{0}, total{0};
    std::atomic<bool> finished{false};
    // Set and called on the window thread alone, so it needs no lock. startWork() leaves it empty,
    // and its caller fills it in straight afterwards.
    std::function<void()> after;  // on the window thread, once the worker has ended
};

TrendChart::TrendChart(QWidget* parent) : QWidget(parent) {
    setMinimumSize(240, 120);
    setAccessibleName(QStringLiteral("trend"));
}

// Keeps a copy of the trend for later paints. The description gives the same facts in words, as a
// tooltip and for screen readers, because the drawing itself cannot be read out.
void TrendChart::setTrend(const UnitTrend& trend, const QString& description) {
    trend_ = trend;
    setAccessibleDescription(description);
    setToolTip(description);
    update();
}

void TrendChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (trend_.points.empty()) return;
    const TrendScale scale = ScaleOf(trend_);
    const QFontMetrics metrics = fontMetrics();
    // The left margin is as wide as a label such as "0000.0" and the bottom margin as high as a
    // line of dates. The plot never shrinks below 10 by 10 pixels, so a very small window gives no
    // negative sizes.
    const int left = metrics.horizontalAdvance(QStringLiteral("0000.0")) + 8, right = 12, top = 10;
    const int bottom = metrics.height() + 8;
    const QRect plot(left, top, std::max(10, width() - left - right), std::max(10, height() - top - bottom));
    // Maps the scale's low end to the plot's bottom and grows upwards. With a scale of 0 to 50 and
    // a plot 200 high, the value 25 lies 25 * 200 / 50 = 100 pixels above the bottom. Multiplying
    // first keeps the precision of the whole-number division, and the 1 guards against a scale
    // whose ends are equal.
    auto yOf = [&](int value) {
        return plot.bottom() - (value - scale.low) * plot.height() / std::max(1, scale.high - scale.low);
    };
    const int n = static_cast<int>(trend_.points.size());
    // Spaces the visits evenly by position, not by the time between them: 4 points on a width of
    // 300 stand at 0, 100, 200 and 300. A single point goes to the middle, which also avoids
    // dividing by n - 1 = 0.
    auto xOf = [&](int i) { return n == 1 ? plot.center().x() : plot.left() + i * plot.width() / (n - 1); };
    p.setRenderHint(QPainter::Antialiasing);
    // The scale's ends.
    p.setPen(palette().color(QPalette::Text));
    for (int value : {scale.low, scale.high}) {
        p.drawText(QRect(0, yOf(value) - metrics.height() / 2, left - 4, metrics.height()), Qt::AlignRight | Qt::AlignVCenter,
                   Q(FigureText(trend_.figure, value)));
    }
    // The limit: dashed, dark red.
    QPen limitPen(QColor(170, 0, 0), 1.5, Qt::DashLine);
    p.setPen(limitPen);
    for (std::optional<int> limit : {trend_.limit.low, trend_.limit.high})
        if (limit) p.drawLine(plot.left(), yOf(*limit), plot.right(), yOf(*limit));
    // The line through the points; a failing point is a larger hollow square, a passing one a dot.
    QPainterPath line;
    // A visit without a value is left out of the line, so its neighbours are joined directly
    // across the gap. `started` rather than i == 0 decides on moveTo, because the first visits may
    // be the ones without a value.
    bool started = false;
    for (int i = 0; i < n; ++i) {
        if (!trend_.points[i].value) continue;
        const QPointF at(xOf(i), yOf(*trend_.points[i].value));
        if (!started) line.moveTo(at);
        else line.lineTo(at);
        started = true;
    }
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.drawPath(line);
    // The second pass puts the marks on top of the finished line. Dates are written even for
    // visits without a value, so a gap in the marks can still be traced to its visit.
    for (int i = 0; i < n; ++i) {
        const TrendPoint& point = trend_.points[i];
        p.setPen(palette().color(QPalette::Text));
        const QString date = Q(point.date.substr(0, 10));
        const int w = metrics.horizontalAdvance(date);
        // Centres the date under its point but pushes it inwards at the edges: a date 70 wide at x
        // = 20 would begin at -15 and is drawn from 0. The inner max keeps the upper bound from
        // falling below the lower one when the window is narrower than the date.
        p.drawText(std::clamp(xOf(i) - w / 2, 0, std::max(0, width() - w)), height() - 4, date);
        if (!point.value) continue;
        const QPointF at(xOf(i), yOf(*point.value));
        // Both branches set pen and brush, since the painter keeps whatever the previous point
        // left behind.
        if (point.fails) {
            p.setPen(QPen(QColor(170, 0, 0), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(at.x() - 5, at.y() - 5, 10, 10));
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(palette().color(QPalette::Highlight));
            p.drawEllipse(at, 3.5, 3.5);
        }
    }
}

// Builds the widgets and their connections but does not open the archive; that waits for
// showEvent(). Until then the lists are empty and disabled.
FarmsWindow::FarmsWindow(const std::string& workFolder, const CaptionTable& captions, Prompts& prompts,
                         const WorkingValues& workingValues, std::function<void(const std::string&)> openSet,
                         QWidget* parent)
    : QDialog(parent),
      folder_(workFolder),
      path_((std::filesystem::path(workFolder) / kArchiveFile).string()),
      captions_(captions),
      prompts_(prompts),
      workingValues_(workingValues),
      openSet_(std::move(openSet)) {
    setObjectName(QStringLiteral("FarmsWindow"));
    setWindowTitle(text("Farms_Window_Caption"));
    resize(1060, 700);
    auto* layout = new QGridLayout(this);

    // Left: the customers with their search.
    auto* left = new QVBoxLayout;
    auto* searchRow = new QHBoxLayout;
    auto* searchLabel = new QLabel(text("Farms_Search_Label"), this);
    searchEdit = new QLineEdit(this);
    searchEdit->setClearButtonEnabled(true);
    searchLabel->setBuddy(searchEdit);
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(searchEdit, 1);
    left->addLayout(searchRow);
    customerList = MakeList(this,
                            {text("Farms_Name_Column"), text("Farms_Last_Visit_Column"), text("Farms_Next_Test_Column")},
                            text("Farms_Customers_Caption"));
    left->addWidget(customerList, 1);

    // Right: the visits, the figure, the table, the trend and the comparison.
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(text("Farms_Visits_Caption"), this));
    visitList = MakeList(this,
                         {text("Farms_Date_Column"), text("Farms_Report_Column"), text("Farms_Technician_Column"),
                          text("Farms_Results_Column"), text("Farms_Wrong_Column"), text("Farms_Set_File_Column")},
                         text("Farms_Visits_Caption"));
    visitList->setMaximumHeight(150);
    right->addWidget(visitList);
    auto* visitButtons = new QHBoxLayout;
    compareButton = new QPushButton(text("Farms_Compare_Button"), this);
    openVisitButton = new QPushButton(text("Farms_Open_Visit_Button"), this);
    visitButtons->addWidget(compareButton);
    visitButtons->addWidget(openVisitButton);
    visitButtons->addStretch(1);
    auto* figureLabel = new QLabel(text("Farms_Choose_Figure"), this);
    figureBox = new QComboBox(this);
    // Filled before the signals are connected further down. The first added item makes the box's
    // index go from -1 to 0, and a connected onFigureChosen() would then run showTable() before
    // unitTable exists.
    for (const char* key : kFigureKeys) figureBox->addItem(text(key));
    figureLabel->setBuddy(figureBox);
    visitButtons->addWidget(figureLabel);
    visitButtons->addWidget(figureBox);
    right->addLayout(visitButtons);
    unitTable = new QTableWidget(this);
    unitTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    unitTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    unitTable->setSelectionMode(QAbstractItemView::SingleSelection);
    unitTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    right->addWidget(unitTable, 3);
    auto* lower = new QHBoxLayout;
    auto* trendColumn = new QVBoxLayout;
    trendChart = new TrendChart(this);
    trendLabel = new QLabel(text("Farms_Trend_Pick"), this);
    trendLabel->setWordWrap(true);
    // Keeps room for three lines, so the chart above does not change its height whenever a
    // description wraps differently.
    trendLabel->setMinimumHeight(3 * trendLabel->fontMetrics().lineSpacing());
    trendLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    trendLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    trendColumn->addWidget(trendChart, 1);
    trendColumn->addWidget(trendLabel);
    lower->addLayout(trendColumn, 3);
    comparisonText = new QPlainTextEdit(this);
    comparisonText->setReadOnly(true);
    comparisonText->setAccessibleName(text("Farms_Compare_Button"));
    lower->addWidget(comparisonText, 2);
    right->addLayout(lower, 2);

    layout->addLayout(left, 0, 0);
    layout->addLayout(right, 0, 1);
    customerList->setMinimumWidth(330);
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 5);

    auto* bottom = new QHBoxLayout;
    stateLabel = new QLabel(this);
    stateLabel->setWordWrap(true);
    progressBar = new QProgressBar(this);
    progressBar->setTextVisible(false);
    progressBar->setMaximumWidth(200);
    progressBar->hide();
    importButton = new QPushButton(text("Farms_Import_Button"), this);
    rebuildButton = new QPushButton(text("Farms_Rebuild_Button"), this);
    closeButton = new QPushButton(text("Farms_Close_Button"), this);
    bottom->addWidget(stateLabel, 1);
    bottom->addWidget(progressBar);
    bottom->addWidget(importButton);
    bottom->addWidget(rebuildButton);
    bottom->addWidget(closeButton);
    layout->addLayout(bottom, 1, 0, 1, 2);

    // A single shot, because tryOpen() starts it again itself for as long as it wants another
    // attempt.
    retryTimer_ = new QTimer(this);
    retryTimer_->setSingleShot(true);
    connect(retryTimer_, &QTimer::timeout, this, &FarmsWindow::tryOpen);
    // Repeats every 50 ms while a job runs. Polling from the window thread means the worker never
    // touches a widget.
    workTimer_ = new QTimer(this);
    workTimer_->setInterval(50);
    connect(workTimer_, &QTimer::timeout, this, &FarmsWindow::workTick);

    connect(searchEdit, &QLineEdit::textChanged, this, &FarmsWindow::onSearch);
    connect(customerList, &QTreeWidget::currentItemChanged, this, &FarmsWindow::onCustomerChosen);
    connect(figureBox, &QComboBox::currentIndexChanged, this, &FarmsWindow::onFigureChosen);
    connect(unitTable, &QTableWidget::currentCellChanged, this, &FarmsWindow::onUnitChosen);
    // Activating a row, by double click or Enter depending on the platform, does the same as the
    // Open Visit button.
    connect(visitList, &QTreeWidget::itemActivated, this, &FarmsWindow::onOpenVisit);
    connect(compareButton, &QPushButton::clicked, this, &FarmsWindow::onCompare);
    connect(openVisitButton, &QPushButton::clicked, this, &FarmsWindow::onOpenVisit);
    connect(importButton, &QPushButton::clicked, this, &FarmsWindow::onImport);
    connect(rebuildButton, &QPushButton::clicked, this, &FarmsWindow::onRebuild);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    MakeModalWindow(*this, closeButton);
    // With the archive not yet open this disables the lists and the import, and leaves Rebuild and
    // Close usable.
    setBusy(false);
}

// Destroying a std::thread that has not been joined ends the program. done() normally joins it
// first; this covers a window destroyed without having been closed.
FarmsWindow::~FarmsWindow() {
    if (worker_) worker_->join();
}

QString FarmsWindow::text(const char* key) const { return FarmsText(captions_, key); }

// Takes the text from the language file's captions and falls back on the English table above. A
// key used in this window or by "Add to Archive..." should therefore have an entry in kDefaults.
QString FarmsText(const CaptionTable& captions, const char* key) { return ToQString(LookupCaptionOr(captions, key, kDefaults)); }

// A date set in `today` takes the place of TodayText(); it is what showCustomers() hands to the
// archive along with the search text.
std::string FarmsWindow::todayText() const { return today.empty() ? TodayText() : today; }

// An empty selection has index -1, which the clamp turns into 0, so the answer is then Figure::B
// and the array is never read outside its bounds.
Figure FarmsWindow::figure() const { return kFigures[std::clamp(figureBox->currentIndex(), 0, 5)]; }

void FarmsWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The customers are there at the first paint.
    firstShow_.run([this] { openArchive(); });
}

void FarmsWindow::message(const QString& shown, MessageIcon icon) {
    prompts_.show(shown.toStdU16String(), text("Farms_Window_Caption").toStdU16String(), icon);
}

void FarmsWindow::openArchive() {
    // Started here and not in tryOpen(), so that the repeated attempts share one time limit.
    // Starting it at each attempt would let the retries go on for as long as the lock is held.
    retryClock_.start();
    tryOpen();
}

void FarmsWindow::tryOpen() {
    // A short wait of SQLite's own: a lock held elsewhere is tried again by the timer, so the
    // window keeps painting meanwhile.
    const ArchiveStatus status = archive_.open(path_, 100);
    // While the file is locked and time remains, the attempt ends quietly and the timer calls this
    // method again. Once the limit has passed, Locked falls through to the failure message like
    // any other status.
    if (status == ArchiveStatus::Locked && retryClock_.elapsed() < lockedRetryMilliseconds) {
        stateLabel->setText(text("Farms_Locked_Retrying"));
        retryTimer_->start(retryIntervalMilliseconds);
        return;
    }
    stateLabel->clear();
    if (status != ArchiveStatus::Ok) {
        showArchiveFailure(status, archive_.lastError());
        setBusy(false);
        return;
    }
    // The archive is open from here on, so setBusy(false) after this call enables the lists that
    // have just been filled.
    showCustomers();
    setBusy(false);
}

// Turns a status into words for opening, importing and rebuilding alike. Locked and Damaged are
// also written on the state line, where they stay readable after the message box has gone.
void FarmsWindow::showArchiveFailure(ArchiveStatus status, const std::string& detail) {
    switch (status) {
        case ArchiveStatus::Ok: return;
        case ArchiveStatus::Locked:
            stateLabel->setText(text("Farms_Locked"));
            message(text("Farms_Locked"), MessageIcon::Warning);
            return;
        case ArchiveStatus::Damaged:
            stateLabel->setText(text("Farms_Damaged"));
            if (prompts_.askYesNo(text("Farms_Damaged").toStdU16String(), text("Farms_Window_Caption").toStdU16String(),
                                  MessageIcon::Question))
                onRebuild();
            return;
        case ArchiveStatus::WriteFailed: message(text("Farms_Write_Failed"), MessageIcon::Error); return;
        case ArchiveStatus::TooNew: message(text("Farms_Too_New"), MessageIcon::Error); return;
        case ArchiveStatus::CannotOpen:
            // The path is shown in every case, with the detail behind a colon when there is one.
            message(text("Farms_Cannot_Open") + "\r\n" + Q(path_) + (detail.empty() ? QString() : ": " + Q(detail)),
                    MessageIcon::Error);
            return;
        case ArchiveStatus::Failed: message(text("Farms_Failed") + "\r\n" + Q(detail), MessageIcon::Error); return;
    }
}

void FarmsWindow::setBusy(bool on) {
    // The lists and the import need an open archive as well as an idle window. Rebuild does not,
    // since it is the way out when a damaged archive could not be opened. The result depends on
    // archive_.isOpen() at the time of the call, so call this again after opening or closing the
    // archive.
    const bool ready = archive_.isOpen() && !on;
    for (QWidget* w : std::initializer_list<QWidget*>{searchEdit, customerList, visitList, figureBox, unitTable,
                                                      compareButton, openVisitButton, importButton})
        w->setEnabled(ready);
    rebuildButton->setEnabled(!on);
    // Close is off while a job runs. Other ways of closing the window end up in done(), which
    // waits for the job.
    closeButton->setEnabled(!on);
    progressBar->setVisible(on);
}

int64_t FarmsWindow::chosenCustomer() const {
    const QTreeWidgetItem* item = customerList->currentItem();
    // 0 stands for "nothing chosen", and the callers test for it before asking the archive.
    return item ? item->data(0, Qt::UserRole).toLongLong() : 0;
}

int64_t FarmsWindow::chosenVisit() const {
    const QTreeWidgetItem* item = visitList->currentItem();
    return item ? item->data(0, Qt::UserRole).toLongLong() : 0;
}

QString FarmsWindow::chosenUnit() const {
    const int row = unitTable->currentRow();
    // The row is looked up in table_, not in the widget, so the two have to describe the same
    // table. The bounds check gives an empty name when no row is current.
    if (row < 0 || row >= static_cast<int>(table_.units.size())) return {};
    return Q(table_.units[static_cast<std::size_t>(row)]);
}

void FarmsWindow::onSearch() { showCustomers(); }

void FarmsWindow::showCustomers() {
    if (!archive_.isOpen()) return;
    // The chosen id is read before the list is cleared, so that a search or a finished import
    // keeps the same customer selected if it is still in the list.
    const int64_t was = chosenCustomer();
    const std::vector<CustomerSummary> customers = archive_.customers(searchEdit->text().toStdString(), todayText());
    if (archive_.lastStatus() != ArchiveStatus::Ok) showArchiveFailure(archive_.lastStatus(), archive_.lastError());
    customerList->setUpdatesEnabled(false);
    customerList->clear();
    // The rows are collected without a parent and added in one go, with repainting off;
    // addTopLevelItems() then hands their ownership to the list.
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(customers.size()));
    QTreeWidgetItem* chosen = nullptr;
    for (const CustomerSummary& c : customers) {
        QString next = Q(c.nextTest);
        // An overdue date reads like "2025-03-14 (overdue)".
        if (c.overdue) next += QStringLiteral(" (") + text("Farms_Overdue") + QStringLiteral(")");
        auto* item = new QTreeWidgetItem({Q(c.name), Q(c.lastVisit.substr(0, 10)), next});
        item->setData(0, Qt::UserRole, static_cast<qlonglong>(c.id));
        if (c.overdue) {
            // Marked by its words, and in bold and red.
            QFont bold = customerList->font();
            bold.setBold(true);
            item->setFont(2, bold);
            item->setForeground(2, QColor(170, 0, 0));
        }
        QString tip = Q(c.name);
        if (!c.address.empty()) tip += "\n" + Q(c.address);
        if (!c.number.empty()) tip += "\n" + Q(c.number);
        item->setToolTip(0, tip);
        if (c.id == was) chosen = item;
        items.push_back(item);
    }
    customerList->addTopLevelItems(items);
    customerList->setUpdatesEnabled(true);
    // If the former customer is no longer listed, the first one is taken. The rows are new
    // objects, so setCurrentItem() signals a change even for the same customer, and
    // onCustomerChosen() reads the visits and the table again. An empty list gives no such signal,
    // hence the direct call that empties the right-hand side.
    if (!chosen && !items.isEmpty()) chosen = items.front();
    if (chosen) customerList->setCurrentItem(chosen);
    else onCustomerChosen();
}

void FarmsWindow::onCustomerChosen() {
    showVisits();
    showTable();
}

void FarmsWindow::showVisits() {
    visitList->clear();
    // A comparison belongs to the visit it was made for, so it goes when the visits are listed
    // anew.
    comparisonText->clear();
    const int64_t customer = chosenCustomer();
    if (customer == 0) return;
    QTreeWidgetItem* last = nullptr;
    for (const VisitSummary& v : archive_.visits(customer)) {
        const VisitFileState state = StateOfVisitFile(archive_, v);
        const char* stateKey = state == VisitFileState::Missing   ? "Farms_Set_Missing"
                               : state == VisitFileState::Changed ? "Farms_Set_Changed"
                                                                  : "Farms_Set_In_Place";
        // Passing the list as parent appends the row at once, so the rows keep the archive's order
        // and the last of them is selected below.
        auto* item = new QTreeWidgetItem(visitList, {Q(v.date), Q(v.reportNumber), Q(v.technician),
                                                     QString::number(v.results), QString::number(v.wrong), text(stateKey)});
        item->setData(0, Qt::UserRole, static_cast<qlonglong>(v.id));
        item->setToolTip(5, Q(archive_.setFileOf(v)));
        if (state != VisitFileState::Archived) item->setForeground(5, QColor(170, 0, 0));
        last = item;
    }
    if (last) visitList->setCurrentItem(last);
}

void FarmsWindow::onFigureChosen() { showTable(); }

void FarmsWindow::showTable() {
    // Has to come before table_ is replaced: chosenUnit() finds the name through the current row
    // in table_, and with the new table the same row may be a different unit.
    const QString unitBefore = chosenUnit();
    const int64_t customer = chosenCustomer();
    // Without a customer the table is empty, and the code below then sets 0 rows and 0 columns
    // with no special case.
    table_ = customer ? archive_.unitTable(customer, figure()) : UnitTable{};
    // Rebuilding the table moves the current cell, and each move would call showTrend() through
    // onUnitChosen(). The signals stay blocked to the end of the method, which is why it calls
    // showTrend() itself.
    const QSignalBlocker quiet(unitTable);
    unitTable->clear();
    // The sizes come before the header labels, because the widget applies labels only to rows and
    // columns that already exist.
    unitTable->setRowCount(static_cast<int>(table_.units.size()));
    unitTable->setColumnCount(static_cast<int>(table_.visits.size()));
    QStringList columns, rows;
    for (const VisitSummary& v : table_.visits) columns << Q(v.date.substr(0, 10));
    for (const std::string& u : table_.units) rows << Q(u);
    unitTable->setHorizontalHeaderLabels(columns);
    unitTable->setVerticalHeaderLabels(rows);
    QFont bold = unitTable->font();
    bold.setBold(true);
    int chosenRow = -1;
    for (std::size_t r = 0; r < table_.units.size(); ++r) {
        if (Q(table_.units[r]) == unitBefore) chosenRow = static_cast<int>(r);
        for (std::size_t c = 0; c < table_.visits.size(); ++c) {
            // Cells are addressed as unit first, visit second, so each unit's row needs a cell for
            // every visit, with `present` false where there was no test.
            const FigureCell& cell = table_.cells[r][c];
            QString shown = cell.present ? Q(FigureText(table_.figure, cell.value)) : QStringLiteral("-");
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (!cell.present) {
                item->setToolTip(text("Farms_Not_Tested"));
            } else if (cell.fails) {
                // Failing: a mark in the text, bold, on red.
                shown += QStringLiteral(" !");
                item->setFont(bold);
                item->setBackground(kFailColour);
                item->setToolTip(text("Farms_Fails"));
            }
            item->setText(shown);
            // A screen reader gets the cell without its headers or colour, so the text repeats
            // them: unit, date, then the value, and for a failing cell " ! (fails)".
            item->setData(Qt::AccessibleTextRole,
                          Q(table_.units[r]) + ", " + columns[static_cast<int>(c)] + ": " + shown +
                              (cell.fails ? " (" + text("Farms_Fails") + ")" : QString()));
            unitTable->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    }
    // Falls back on the first unit when the former one is not in this table, so a table with units
    // has a trend to show at once. The current cell goes to the last column, and max() keeps the
    // index at 0 when there are no visits.
    if (chosenRow < 0 && !table_.units.empty()) chosenRow = 0;
    if (chosenRow >= 0) unitTable->setCurrentCell(chosenRow, std::max(0, unitTable->columnCount() - 1));
    showTrend();
}

void FarmsWindow::onUnitChosen() { showTrend(); }

void FarmsWindow::showTrend() {
    const QString unit = chosenUnit();
    const int64_t customer = chosenCustomer();
    if (unit.isEmpty() || customer == 0) {
        // An empty trend makes the chart paint its bare frame, so the curve of the former customer
        // or unit does not linger.
        trendChart->setTrend({}, {});
        trendLabel->setText(text("Farms_Trend_Pick"));
        return;
    }
    // The figure comes from the same box that showTable() read, so the table and the trend show
    // the same quantity.
    const UnitTrend trend = archive_.trend(customer, unit.toStdString(), figure());
    QString described = text("Farms_Trend_Caption").arg(unit) + " (" + figureBox->currentText() + "): ";
    QStringList points;
    for (const TrendPoint& p : trend.points) {
        QString one = Q(p.date.substr(0, 10)) + " " + Q(FigureText(trend.figure, p.value));
        if (p.fails) one += " ! (" + text("Farms_Fails") + ")";
        points << one;
    }
    // One text serves the label, the tooltip and the accessible description: the points in order,
    // parted by semicolons, then whichever limits are set.
    described += points.join(QStringLiteral("; "));
    if (trend.limit.low) described += "; " + text("Farms_Limit_Low").arg(Q(FigureText(trend.figure, trend.limit.low)));
    if (trend.limit.high) described += "; " + text("Farms_Limit_High").arg(Q(FigureText(trend.figure, trend.limit.high)));
    trendChart->setTrend(trend, described);
    trendLabel->setText(described);
}

void FarmsWindow::onCompare() {
    const int64_t visitId = chosenVisit();
    if (visitId == 0) {
        message(text("Farms_Pick_Visit"), MessageIcon::Information);
        return;
    }
    const VisitComparison comparison = archive_.compareWithPrevious(visitId);
    // A previousId of 0 says that there is no earlier visit. That is told in the text field, not
    // in a message box.
    if (comparison.previousId == 0) {
        comparisonText->setPlainText(text("Farms_No_Previous"));
        return;
    }
    auto list = [&](const std::vector<std::string>& units) {
        // An empty group still gets a line, "none", so that it cannot be mistaken for a list that
        // was not worked out.
        if (units.empty()) return "  " + text("Farms_None");
        QStringList lines;
        for (const std::string& u : units) lines << "  " + Q(u);
        return lines.join(QStringLiteral("\n"));
    };
    comparisonText->setPlainText(text("Farms_Worse") + "\n" + list(comparison.worse) + "\n" + text("Farms_Mended") + "\n" +
                                 list(comparison.mended));
}

void FarmsWindow::onOpenVisit() {
    const int64_t visitId = chosenVisit();
    if (visitId == 0) {
        message(text("Farms_Pick_Visit"), MessageIcon::Information);
        return;
    }
    // The row holds only the id, so the visit is fetched afresh. If the archive no longer returns
    // it, nothing happens.
    const std::optional<VisitSummary> visit = archive_.visit(visitId);
    if (!visit) return;
    const std::string file = archive_.setFileOf(*visit);
    if (visit->setFileMissing) {
        message(text("Farms_Set_Missing_Message") + "\r\n" + Q(file), MessageIcon::Warning);
        return;
    }
    if (!openSet_) return;
    // The window closes before the set is opened. `file` is a local copy and stays valid, but
    // openSet_ is a member, so the window object has to outlive accept().
    accept();
    openSet_(file);
}

// Runs `job` on a new thread. No other job may be running: replacing a thread that has not been
// joined ends the program, which is why onImport() and onRebuild() test busy() first. The caller
// sets work_->after directly after this returns. Even a job that ends at once cannot miss it,
// because workTick() needs the event loop to run.
void FarmsWindow::startWork(std::function<void(Work&)> job) {
    setBusy(true);
    progressBar->setRange(0, 0);
    work_ = std::make_shared<Work>();
    // The thread holds its own share of Work, so the counters stay alive for the job whatever
    // happens to work_.
    std::shared_ptr<Work> work = work_;
    worker_ = std::make_unique<std::thread>([work, job = std::move(job)] {
        job(*work);
        // Stored last, so that whoever sees it also sees everything the job has written.
        work->finished = true;
    });
    workTimer_->start();
}

void FarmsWindow::workTick() {
    if (!work_) return;
    const int total = work_->total, done = work_->done;
    if (total > 0) {
        // Leaves the busy display only when the job reports a total. A rebuild reports none, so
        // its bar stays in the 0 to 0 range.
        progressBar->setRange(0, total);
        progressBar->setValue(done);
    }
    if (!work_->finished) return;
    workTimer_->stop();
    worker_->join();
    worker_.reset();
    // The thread, the timer and work_ are all put away before `after` is called, since `after` may
    // start the next job: an import repeated with replaceChanged, or a rebuild. The local pointer
    // keeps the running function alive meanwhile.
    const std::shared_ptr<Work> work = std::move(work_);
    stateLabel->clear();
    setBusy(false);
    if (work->after) work->after();
}

void FarmsWindow::onImport() {
    if (busy()) return;
    const QString chosen = prompts_.openFileName(this, text("Farms_Sets_Filter") + QStringLiteral(" (*.meas)"), Q(folder_));
    if (chosen.isEmpty()) return;
    ImportRequest request;
    request.setPath = chosen.toStdString();
    request.workingValues = workingValues_;
    ReportInfo info;
    ReadReportInfo(ReportInfoPath(request.setPath), info, ReportFields::Customer);
    if (QString::fromStdU16String(info.customer).trimmed().isEmpty()) {
        QString customer;
        // Cancelling ends the import here. A blank answer goes on with an empty customer, and the
        // outcome NoCustomer has its own message below.
        if (!prompts_.askText(this, text("Farms_Window_Caption"), text("Farms_Customer_Prompt"), false, customer)) return;
        request.customer = customer.trimmed().toStdString();
    }
    // Held in a shared pointer so that the import can start itself a second time from its own
    // ending. The function keeps a share of itself, a circle that is not freed until *run is
    // emptied.
    auto run = std::make_shared<std::function<void(ImportRequest)>>();
    *run = [this, run](ImportRequest request) {
        auto result = std::make_shared<ImportResult>();
        stateLabel->setText(text("Farms_Importing"));
        // Path, request and result reach the worker as copies or shared pointers, so it uses no
        // member of the window.
        const std::string path = path_;
        startWork([request, result, path](Work& work) mutable {
            // Set on the worker's own copy of the request. The copy that `after` keeps for a
            // repeat has no callback pointing at this Work, which will be gone by then.
            request.progress = [&work](int done, int total) {
                work.done = done;
                work.total = total;
            };
            // The job opens a connection of its own on its thread; the window's archive_ is not
            // used there.
            Archive archive;
            result->status = archive.open(path);
            if (result->status != ArchiveStatus::Ok) {
                result->outcome = ImportOutcome::Failed;
                result->detail = archive.lastError();
                return;
            }
            *result = archive.importSet(request);
        });
        // Runs on the window thread after the join, so it may show messages and read the result
        // without a lock.
        work_->after = [this, run, request, result] {
            const QString file = Q(request.setPath);
            switch (result->outcome) {
                case ImportOutcome::Added: message(text("Farms_Added") + "\r\n" + file, MessageIcon::Information); break;
                case ImportOutcome::Updated: message(text("Farms_Updated") + "\r\n" + file, MessageIcon::Information); break;
                case ImportOutcome::Moved: message(text("Farms_Moved") + "\r\n" + file, MessageIcon::Information); break;
                case ImportOutcome::Changed:
                    if (prompts_.askYesNo((text("Farms_Changed_Question") + "\r\n" + file).toStdU16String(),
                                          text("Farms_Window_Caption").toStdU16String(), MessageIcon::Question)) {
                        // The repeat carries the customer already given. It returns before *run is
                        // emptied, because the second round still needs the function; declining
                        // goes on to the ordinary end.
                        ImportRequest again = request;
                        again.replaceChanged = true;
                        (*run)(again);
                        return;
                    }
                    break;
                case ImportOutcome::NoCustomer: message(text("Farms_No_Customer") + "\r\n" + file, MessageIcon::Warning); break;
                case ImportOutcome::SetUnreadable: message(text("Farms_Unreadable") + "\r\n" + file, MessageIcon::Error); break;
                case ImportOutcome::EmptySet: message(text("Farms_Empty") + "\r\n" + file, MessageIcon::Error); break;
                case ImportOutcome::Failed: showArchiveFailure(result->status, result->detail); break;
            }
            *run = nullptr;  // the chain of this import ends here
            // Lists the customers again after every ending of the chain. If the failure message
            // led to a rebuild, the archive is closed by now and this returns at once; the
            // rebuild's own ending refills the lists.
            showCustomers();
        };
    };
    (*run)(request);
}

void FarmsWindow::onRebuild() {
    if (busy()) return;
    // The window's own connection goes first: a damaged file is moved aside.
    archive_.close();
    // The rows describe an archive that is about to be replaced, and their ids may not hold in the
    // new one.
    customerList->clear();
    visitList->clear();
    stateLabel->setText(text("Farms_Rebuilding"));
    auto result = std::make_shared<RebuildResult>();
    const std::string path = path_;
    // Copied for the worker, like the path, so that the job does not read the window's members.
    const WorkingValues wv = workingValues_;
    startWork([result, path, wv](Work&) { *result = Archive::rebuild(path, wv); });
    work_->after = [this, result] {
        if (result->status != ArchiveStatus::Ok) {
            showArchiveFailure(result->status, result->detail);
        } else {
            QString said = text("Farms_Rebuilt").arg(result->visits);
            // The message grows by what applies: the count of visits, the name the damaged file
            // was kept under, and one line for each set passed over.
            if (!result->damagedKeptAs.empty()) said += "\r\n" + text("Farms_Damaged_Kept") + " " + Q(result->damagedKeptAs);
            if (!result->skipped.empty()) {
                said += "\r\n" + text("Farms_Skipped");
                for (const std::string& s : result->skipped) said += "\r\n" + Q(s);
            }
            message(said, MessageIcon::Information);
        }
        // The archive is opened again after a failure too, since it was closed above. This starts
        // a new time limit for a locked file and fills the lists.
        openArchive();
    };
}

// Close, Escape and Open Visit all pass through here by way of accept() or reject(). If a job is
// still running, the window thread stands still until it has ended.
void FarmsWindow::done(int result) {
    // An import or rebuild is one transaction: it ends before the window does.
    if (worker_) {
        worker_->join();
        worker_.reset();
        workTimer_->stop();
        // Dropping the work also drops its `after`, so no outcome is announced by a window that is
        // closing.
        work_.reset();
    }
    // A pending retry would otherwise open the archive, or put up a message, after the window has
    // closed.
    retryTimer_->stop();
    QDialog::done(result);
}

}  // namespace vq
