// MainWindow, the main window: menus, the results panel with its grid and chart strip, the link log,
// the start-up and the connection supervisor's timers. Every other window hangs off it and
// reads the state it owns.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "admin/reconnect.h"
#include "admin/ui/admin_context.h"
#include "app/bitmaps.h"
#include "admin/device_values.h"
#include "app/grid_rules.h"
#include "ui_common/prompts.h"
#include "app/supervisor.h"
#include "container/container.h"
#include "lang/caption_table.h"
#include "lang/ui/help.h"
#include "lang/ui/help_window.h"
#include "lang/ui/language_chooser.h"
#include "link/device_link.h"
#include "measure/record.h"
#include "measure/result_rows.h"
#include "measure/set_file.h"
#include "print/ui/print_state.h"
#include "session/device_session.h"
#include "ui_common/first_show.h"
#include "ui_common/sequence_runner.h"

namespace vq {
class LivePreview;
}

class QAction;
class QCheckBox;
class QDialog;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class ChartImage;
class LiveCanvas;
class LivePreviewSide;
class ResultsGrid;

// How the first activation ended.
enum class StartupResult { Pending, Ready, MissingContainer, MissingLanguageFile };

class MainWindow : public QMainWindow, private vq::SupervisorHost, private vq::LanguageHost {
    Q_OBJECT
public:
    explicit MainWindow(vq::Prompts& prompts, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The state the window owns for the whole run; the other windows use it directly.
    vq::DeviceLink link;
    vq::DeviceValues device;
    vq::MeasurementSet set;
    vq::WorkingValues wv;
    vq::CaptionTable captions;
    // The update server's settings, decrypted once the window is on the screen, or at the first
    // ask before that; a setting given with setServerSettings stays.
    const vq::ServerSettings& updateServerSettings();
    void setServerSettings(const vq::ServerSettings& settings);
    QImage chartImage;  // chartView's picture, 2000 x 260 logical pixels at the screen's pixel ratio
    int lastLiveSampleFlags = 0;  // bit 7 keeps the chart while rows are selected
    vq::PrintState print;         // print switches, printer, preview wheel flags

    vq::Prompts& prompts() { return prompts_; }
    StartupResult startupResult() const { return startupResult_; }
    vq::ConnectionSupervisor& supervisor() { return supervisor_; }
    // The one owner of the link: every use of it runs on the session's worker, one after the other.
    vq::DeviceSession& session() override { return *session_; }
    // A link adopted from outside (a test's socketpair, a bench) is taken as connected: the session
    // goes from local work to connected and idle, on its worker.
    void useAdoptedLink();
    // Nothing runs or waits on the link, no connection step is under way and every step the
    // worker handed back has run: what a test waits for after a tick.
    bool linkSettled() const;
    // The menu items and buttons as the session's mode enables them: the one place that sets them.
    void applyEnabledCommands() override;
    // What the administration windows use of this window (main_window_context.cpp).
    vq::AdminContext adminContext();

    // Where the help window's links that leave the help go (the desktop unless a test puts its
    // own), and the installed data folder, where the help is looked for after the working folder.
    vq::HelpViewer* helpViewer = &desktopHelpViewer_;
    std::string installedDataFolder;
    // The help window, once the help command has opened it (one for the run).
    vq::HelpWindow* helpWindow() const { return helpWindow_; }

    // Filled by the device settings window; empty: the supervisor goes straight on.
    std::function<void()> openDeviceSettings;
    // How long the VQ may take to come back after a programming.
    int restartWaitMs = vq::kRestartWaitMs;

    void applyCaptions();
    void drawRecordChart(int index);
    void updateMarkCounter();
    void openSetFile();
    // Reads the set file at `path` into the results grid, as a set chosen in the open dialog
    // (also "Show" after a download, with the VQ still connected).
    void showSetFile(const QString& path);
    // Reads the chosen set file; openSetFile calls it on a worker thread (a test may wrap it).
    std::function<std::optional<vq::MeasurementSet>(const std::string& path)> readSetFile = vq::ReadSetFile;
    // The delete of the VQ's memory with its question and messages, on the session's worker
    // through `runner` (the opener's: its Cancel and close stop it before the read-back);
    // `finished` hears 0 when it ran to the end or was declined, -1 after a communication error.
    // False when it could not start.
    bool deleteDeviceMemory(vq::SequenceRunner& runner, vq::Link& via, std::function<void(int result)> finished);
    // The same from the main window's menu, through its own runner.
    bool deleteDeviceMemory(vq::Link& via);
    bool ratingSwitch() const;

    // Lays the window's controls out for the size of its client area (main_window_fit.cpp).
    void fitToWindow();
    // The window's default size: 1120 wide (at most the screen's width), the screen's height
    // less 100.
    QSize defaultSize() const { return defaultSize_; }

    // Results-table state.
    int visibleRowLimit() const { return visibleRowLimit_; }
    // The limit as the window's height changes it: more rows in a taller window, fewer in a
    // shorter one.
    int fittedRowLimit() const { return visibleRowLimit_ + rowChange_; }
    void setVisibleRowLimit(int limit) { visibleRowLimit_ = limit; }
    vq::ExpandState expandState() const { return expandState_; }
    int selectedRow() const { return selectedRow_; }
    // The items the grid paints for a result row (row >= 2).
    // The table head's titles, one a column of a result's items (the rating column is named by
    // the rating switch), for assistive tools.
    void describeChart(int row);
    QStringList columnTitles() const;
    std::vector<vq::RowItem> rowItems(int row) const;
    void redrawGrid();
    // The live preview, once "podgląd pulsometru" has been chosen.
    vq::LivePreview* livePreview();
    // The preview's canvas on the chart strip, with it.
    LiveCanvas* liveCanvas();
    bool livePreviewOnScreen() const;
    // chartTitleLabel, the chart strip's title: the preview's caption while the preview is on,
    // else the open set's "Opened - [name]"; in the loaded language.
    void captionChartTitle();

    // The menu bar. The VQ menu: its results submenu (download to the PC, delete the VQ's
    // memory), the device settings, switching the VQ off, the live preview.
    QMenu* vqMenu = nullptr;
    QMenu* vqResultsMenu = nullptr;
    QAction* downloadAction = nullptr;
    QAction* deleteMemoryAction = nullptr;
    QAction* deviceSettingsAction = nullptr;
    QAction* switchOffAction = nullptr;
    QAction* livePreviewAction = nullptr;
    QAction* devicesAction = nullptr;  // the devices window, also in local work
    QAction* connectAction = nullptr;  // the connection step again, in local work
    QAction* saveDiagnosticLogAction = nullptr;  // the session's diagnostic log into a file
    // The PC menu, with its results submenu and the opening of a set file.
    QMenu* pcMenu = nullptr;
    QMenu* pcResultsMenu = nullptr;
    QAction* openSetAction = nullptr;
    QAction* criteriaAction = nullptr;
    QAction* farmsAction = nullptr;         // the Farms window of the archive
    QAction* addToArchiveAction = nullptr;  // the shown set as a visit in the archive
    // Blank spacers of the bar's layout, kept out of every menu.
    QAction* firstSpacer = nullptr;
    QAction* secondSpacer = nullptr;
    QAction* thirdSpacer = nullptr;
    QAction* languageAction = nullptr;
    QMenu* helpMenu = nullptr;
    QAction* helpIndexAction = nullptr;
    QAction* aboutAction = nullptr;

    // The client area inside clientScroll, the window's central widget: it scrolls when the
    // window is smaller than what it holds.
    QWidget* clientArea() const;
    QScrollArea* clientScroll = nullptr;

    // The results panel: the chart strip with the chart, its title, the results table, the mark
    // boxes with the mark counter, and the panel's buttons.
    QWidget* resultsPanel = nullptr;
    QScrollArea* chartStrip = nullptr;
    ChartImage* chartView = nullptr;
    ResultsGrid* resultsGrid = nullptr;
    QLabel* connectionLabel = nullptr;   // the connection message, large, in the middle
    QLabel* blankLabel = nullptr;        // empty, never shown; at the exit button's top in the preview
    QLabel* chartTitleLabel = nullptr;
    QLabel* markCounterLabel = nullptr;  // "marked/count"
    QLabel* previewHintLabel = nullptr;  // the preview's "press START on the VQ"
    QPlainTextEdit* linkLogBox = nullptr;  // the link's log, shown while it searches
    QCheckBox* markGoodBox = nullptr;
    QCheckBox* markWrongBox = nullptr;
    QCheckBox* markAllBox = nullptr;
    QCheckBox* ratingSwitchBox = nullptr;  // ratings shown; the good and wrong boxes usable
    QPushButton* exitButton = nullptr;     // "Exit", or "Close" with a set open: closes the panel
    QPushButton* saveAsButton = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* printButton = nullptr;
    QPushButton* reportButton = nullptr;  // "Test Report...", beside print
    QTimer* supervisorTimer = nullptr;     // the connection supervisor's tick, each second
    QTimer* previewReaderTimer = nullptr;  // the live preview's reader
    QTimer* startupDelayTimer = nullptr;   // the delay before the supervisor's first tick
    QTimer* previewDrawerTimer = nullptr;  // the live preview's drawer
    // Sees each afterReportWritten (tests).
    std::function<void(const std::string& setPath)> reportWrittenWatch;

signals:
    // The first activation has ended, well or not.
    void startupFinished(StartupResult result);
    // The window asks to end the program with `exitCode` (a language that cannot be loaded);
    // main decides.
    void programEndRequested(int exitCode);

public slots:
    void onFirstActivation();
    void onStartupDelayTick();
    void onSupervisorTick();
    void onOpenSet();
    void onSwitchOff();
    void onDeleteMemory();
    void onDownload();
    void onDeviceSettings();
    void onCriteria();
    void onLivePreview();
    void onDevices();
    void onConnect();
    void onFarms();
    void onAddToArchive();
    void onSaveDiagnosticLog();
    void onPreviewReaderTick();
    void onPreviewDrawerTick();
    void onLanguage();
    void onHelpIndex();
    void onAbout();
    void onCloseResults();
    void onSaveAs();
    void onExport();
    void onPrint();
    void onReport();
    // After the report window wrote a test report (a PDF or a print run) of the set at `setPath`
    // (empty for a live result): the one place that hands the visit to the farms' archive.
    void afterReportWritten(const std::string& setPath);
    void onRowSelected(int col, int row);
    void onFixedCellClicked(int col, int row);
    void onRowRangeSelected(int top, int bottom);
    void onMarkGood();
    void onMarkWrong();
    void onMarkAll();
    void onRatingSwitched();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    vq::ServerSettings serverSettings_;
    bool serverSettingsLoaded_ = false;
    void setUpWindow();
    QWidget* createClientArea(int fullWidth);
    void createMenus();
    void createShortcuts();
    void createPanel();
    void createAdministration();
    void drawGridCell(QPainter& painter, int col, int row, const QRect& rect);
    void layoutPanelForSet();
    void preparePanelForSet();
    // "Show" after a download: the set file written in the working folder, in the grid.
    void showDownloadedSet(const std::string& fileName);
    // readSetFile and RateSet on a worker while the window thread's loop runs (input held back).
    std::optional<vq::MeasurementSet> readAndRate(const std::string& path);
    // main_window_fit.cpp: the panel's buttons at the right edge, the table's rows and what sits
    // below it, the client area's watch, the size and place kept between runs.
    void placePanelButtons();
    void placePanelRows();
    void watchClientSize();
    int defaultClientHeight() const;
    void restoreWindowPlace();
    void saveWindowPlace();
    void collapseGrid();
    void showModalAtOffset(QDialog& window);
    // Whether the close must wait: a window opened from here still runs a sequence, or the link is
    // in use. The windows are told to close, the use to stop, and the close comes again later.
    bool closeMustWait();
    void endPreview();
    // Escape and the close while the preview reads: its stop, taken at the reader's next tick.
    void cancelPreview();
    std::u16string text(const char* key) const { return vq::LookupCaption(captions, std::string_view(key)); }

    bool linkReadByPreview() const;

    // SupervisorHost
    void post(std::function<void()> step) override;
    vq::OpenResult connectKnownDevice(std::stop_token stop) override;
    std::string deviceName() override { return link.deviceName(); }
    void runDeviceSettings() override;
    bool noDeviceKnown() const override { return knownListEmpty_; }
    void showConnectionLabel() override;
    void clearConnectionLabel() override;
    void setTitle(const std::u16string& title) override;
    void stopSupervisor() override;
    void startSupervisor() override;
    void hidePreviewHint() override;
    void connectionStepEnded(bool first) override;
    bool reconnectAfterRestart(std::string& version, std::stop_token stop) override;

    // The devices window and Connect (main_window_devices.cpp).
    void createDeviceItems();
    void captionDeviceItems();
    void createDiagnosticLogItem();
    void captionDiagnosticLogItem();
    // After a first connection step that found the list empty: offer the devices window.
    void offerDevicesWindow();
    bool knownListEmpty_ = false;

    // The archive's items in the PC menu (main_window_archive.cpp).
    void createArchiveItems();
    void captionArchiveItems();
    void enableArchiveItems();

    // LanguageHost
    void languageApplied() override;
    void restartSupervisor() override;
    void languageMissing() override;
    // Modal, 200 pixels below the window's top and centred on it.
    void showModalBelowTop(QDialog& window);

    vq::Prompts& prompts_;
    vq::DesktopHelpViewer desktopHelpViewer_;
    QPointer<vq::HelpWindow> helpWindow_;
    std::vector<std::string> helpFolders() const;
    vq::ConnectionSupervisor supervisor_;
    vq::GridBitmaps bitmaps_;
    StartupResult startupResult_ = StartupResult::Pending;
    vq::FirstShow firstShow_;
    int startupDelayTicks_ = 0;
    int visibleRowLimit_ = 9;
    int rowChange_ = 0;
    int extraWidth_ = 0;
    QSize defaultSize_;
    vq::ExpandState expandState_ = vq::ExpandState::NotExpandable;
    int selectedRow_ = -1;
    std::unique_ptr<LivePreviewSide> preview_;
    // A close that waits (closeMustWait) comes again while this is set.
    bool closeAsked_ = false;
    std::atomic<int> postedSteps_{0};  // handed to the window's thread and not run yet
    // Last: the session's worker is stopped and joined before anything it may use goes.
    std::unique_ptr<vq::DeviceSession> session_;
    std::unique_ptr<vq::SequenceRunner> runner_;  // the main window's own sequences (the delete)
};
