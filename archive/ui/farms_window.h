// "Farms": the archive's customers with a search, a customer's visits, the table of units x
// visits for one figure with the failing cells marked, one unit's trend across visits with its
// limit, the comparison of a visit with the one before, and opening a visit's set in the main
// window. Imports and rebuilds run on a worker thread with a progress bar; a locked archive is
// tried again for a few seconds, a damaged one is offered a rebuild (nothing is overwritten).
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "archive/archive.h"
#include "archive/figure.h"
#include "lang/caption_table.h"
#include "ui_common/first_show.h"
#include "ui_common/prompts.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;
class QTreeWidget;

namespace vq {

// One unit's figure across visits: the points joined, failing ones drawn hollow and larger, the
// limit as a dashed line; its figures as text for a screen reader (accessibleDescription).
class TrendChart : public QWidget {
    Q_OBJECT
public:
    explicit TrendChart(QWidget* parent = nullptr);
    void setTrend(const UnitTrend& trend, const QString& description);
    const UnitTrend& trend() const { return trend_; }
    QSize sizeHint() const override { return {360, 160}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UnitTrend trend_;
};

// A text of the Farms window and its messages: the language file's, or the English one where the
// file lacks the key.
QString FarmsText(const CaptionTable& captions, const char* key);

class FarmsWindow : public QDialog {
    Q_OBJECT
public:
    // `workFolder` holds archive.sqlite and the sets; `openSet` shows a set file in the main
    // window's grid (the window closes first).
    FarmsWindow(const std::string& workFolder, const CaptionTable& captions, Prompts& prompts,
                const WorkingValues& workingValues, std::function<void(const std::string&)> openSet,
                QWidget* parent = nullptr);
    ~FarmsWindow() override;

    // How long a locked archive is tried again before the window says so, and how often.
    int lockedRetryMilliseconds = 5000;
    int retryIntervalMilliseconds = 500;
    // The date that decides which customers are overdue ("YYYY-MM-DD"; empty: today).
    std::string today;

    QLineEdit* searchEdit = nullptr;
    QTreeWidget* customerList = nullptr;  // name, last visit, next test (overdue marked)
    QTreeWidget* visitList = nullptr;     // date, report number, technician, results, wrong, set file
    QComboBox* figureBox = nullptr;
    QTableWidget* unitTable = nullptr;    // units x visits of the chosen figure
    TrendChart* trendChart = nullptr;
    QLabel* trendLabel = nullptr;         // the trend's figures as text
    QPlainTextEdit* comparisonText = nullptr;
    QPushButton* compareButton = nullptr;
    QPushButton* openVisitButton = nullptr;
    QPushButton* importButton = nullptr;
    QPushButton* rebuildButton = nullptr;
    QPushButton* closeButton = nullptr;
    QLabel* stateLabel = nullptr;
    QProgressBar* progressBar = nullptr;

    // The text of a key, or its English text where the language file lacks it.
    QString text(const char* key) const;
    // The archive is open and its lists are shown.
    bool archiveReady() const { return archive_.isOpen(); }
    // An import or rebuild runs on the worker thread.
    bool busy() const { return worker_ != nullptr; }

    // The figure of the table and the trend.
    Figure figure() const;

public slots:
    void onSearch();
    void onCustomerChosen();
    void onFigureChosen();
    void onUnitChosen();
    void onCompare();
    void onOpenVisit();
    void onImport();
    void onRebuild();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Work;  // the worker's job, shared with it
    void openArchive();
    void tryOpen();
    void showCustomers();
    void showVisits();
    void showTable();
    void showTrend();
    void setBusy(bool on);
    void startWork(std::function<void(Work&)> job);
    void workTick();
    void showArchiveFailure(ArchiveStatus status, const std::string& detail);
    void message(const QString& shown, MessageIcon icon);
    int64_t chosenCustomer() const;
    int64_t chosenVisit() const;
    QString chosenUnit() const;
    std::string todayText() const;

    std::string folder_, path_;
    const CaptionTable& captions_;
    Prompts& prompts_;
    WorkingValues workingValues_;
    std::function<void(const std::string&)> openSet_;
    Archive archive_;
    UnitTable table_;
    QTimer* retryTimer_ = nullptr;
    QElapsedTimer retryClock_;
    QTimer* workTimer_ = nullptr;
    std::shared_ptr<Work> work_;
    std::unique_ptr<std::thread> worker_;
    vq::FirstShow firstShow_;
};

}  // namespace vq
