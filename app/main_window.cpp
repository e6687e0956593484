// MainWindow: creation and layout, the menus, captioning, the first activation and closing.
#include "app/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/menu_bar_style.h"
#include "app/qt_translations.h"
#include "lang/mnemonic.h"
#include "link/forwarding_link.h"
#include "ui_common/fit_to_screen.h"
#include "ui_common/plain_label.h"
#include "ui_common/state_change.h"
#include "ui_common/record_chart.h"
#include "app/results_grid.h"
#include "app/strip_scroll_bar.h"
#include "app/main_window_preview.h"
#include "app/window_layout.h"
#include "print/report_texts.h"
#include "ui_common/ui_wait.h"

using vq::PlainLabel;
using vq::ToQString;

namespace {

constexpr int kSpacerBlanks = 110;
// Smaller than this a window shows too little to work with; the client area scrolls below the
// default size anyway.
constexpr int kMinimumWidth = 480;
constexpr int kMinimumHeight = 360;
// The results panel's top in the client area (the window's top, 50 pixels down a screen at its
// default height, less 20).
constexpr int kPanelTop = 30;

QFont TahomaFont(int pointSize = 8) {
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(pointSize);
    return font;
}

QFont TahomaPixels(int pixels) {
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    return font;
}

// Device pixels per logical pixel of the screen the window opens on (1.5 at a scale of 150 %).
qreal ScreenPixelRatio() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

// Runs `change` at once on the window thread, or queues it there from any other thread.
void onWindowThread(QObject* control, std::function<void()> change) {
    if (QThread::currentThread() == control->thread()) {
        change();
    } else {
        QMetaObject::invokeMethod(control, std::move(change), Qt::QueuedConnection);
    }
}

// The session's view of the window's link: the window keeps the DeviceLink (its log, its
// device name, its opening), the session runs every use of it.
class SessionLink : public vq::ForwardingLink {
public:
    explicit SessionLink(vq::DeviceLink& link) : ForwardingLink(link) {}
};

}  // namespace

// The bitmaps are compiled into the static window library; its resources need registering.
static void InitBitmapResources() { Q_INIT_RESOURCE(bitmaps); }

MainWindow::MainWindow(vq::Prompts& prompts, QWidget* parent)
    : QMainWindow(parent),
      chartImage(vq::MakeChartImage(ScreenPixelRatio())),
      prompts_(prompts),
      supervisor_(*this, device, captions, prompts) {
    InitBitmapResources();
    // Until the first connection step the session opens nothing: the window is starting.
    session_ = std::make_unique<vq::DeviceSession>(std::make_unique<SessionLink>(link));
    link.setDiagnosticLog(&session_->diagnostics());
    setUpWindow();
    runner_ = std::make_unique<vq::SequenceRunner>(*this, *session_);
    // The menus follow every change of mode, on the window's thread.
    session_->onModeChanged = [this](vq::DeviceMode) { post([this] { applyEnabledCommands(); }); };
}

MainWindow::~MainWindow() {
    // The worker ends before the window's parts go: a use still queued is dropped.
    runner_.reset();
    session_.reset();
}

void MainWindow::post(std::function<void()> step) {
    ++postedSteps_;
    QMetaObject::invokeMethod(this, [this, step = std::move(step)] {
        --postedSteps_;
        step();
    }, Qt::QueuedConnection);
}

bool MainWindow::linkSettled() const {
    return !session_->busy() && !supervisor_.connecting() && postedSteps_ == 0;
}

void MainWindow::useAdoptedLink() {
    supervisor_.takeAdoptedConnection();
    session_->connect([](vq::Link&, std::stop_token) { return true; });
    applyEnabledCommands();
}

void MainWindow::setUpWindow() {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::WindowContextHelpButtonHint);
    setFont(TahomaFont());
    setWindowTitle(ToQString(vq::kProgramTitle));
    // The format named: no probing of every image plugin for a name without a suffix.
    setWindowIcon(QIcon(QPixmap(QStringLiteral(":/bitmaps/1"), "BMP")));

    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->geometry() : QRect(0, 0, 1280, 1024);
    const int height = desktop.height() - 100;
    // A screen narrower than the window gets a window as wide as the screen; the client area
    // scrolls (createClientArea). The user may resize and maximise it (main_window_fit.cpp).
    const int width = std::min(kWindowWidth, desktop.width());
    defaultSize_ = QSize(width, height);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(defaultSize_);
    move(desktop.x() + (desktop.width() - width) / 2, desktop.y() + (desktop.height() - height) / 2);
    visibleRowLimit_ = vq::VisibleRowLimit(desktop.height());

    QWidget* client = createClientArea(kWindowWidth);
    createMenus();
    createPanel();
    createShortcuts();
    createAdministration();
    print.endProgram = [this](int code) { emit programEndRequested(code); };
    restoreWindowPlace();

    // Its text until the first activation puts the connection message in.
    connectionLabel = PlainLabel(client, QStringLiteral("Label1"));
    connectionLabel->setObjectName(QStringLiteral("connectionLabel"));
    connectionLabel->setFont(TahomaPixels(21));

    linkLogBox = new QPlainTextEdit(client);
    linkLogBox->setObjectName(QStringLiteral("linkLogBox"));
    linkLogBox->setReadOnly(true);
    linkLogBox->setGeometry(361, 287, 511, 58);
    linkLogBox->hide();
    // The link also logs from the worker thread of a long sequence: the box is then changed
    // by the window thread, later, never from the worker.
    link.onLogLine = [this](const std::string& line) {
        QString text = QString::fromStdString(line);
        while (text.endsWith(u'\n') || text.endsWith(u'\r')) text.chop(1);
        onWindowThread(linkLogBox, [this, text] {
            linkLogBox->appendPlainText(text);
            linkLogBox->repaint();
        });
    };
    link.onSearchVisible = [this](bool visible) {
        onWindowThread(linkLogBox, [this, visible] {
            linkLogBox->setVisible(visible);
            if (visible) {
                linkLogBox->raise();
                linkLogBox->repaint();
            }
        });
    };

    supervisorTimer = new QTimer(this);
    supervisorTimer->setObjectName(QStringLiteral("supervisorTimer"));
    supervisorTimer->setInterval(1000);
    connect(supervisorTimer, &QTimer::timeout, this, &MainWindow::onSupervisorTick);
    previewReaderTimer = new QTimer(this);
    previewReaderTimer->setObjectName(QStringLiteral("previewReaderTimer"));
    previewReaderTimer->setInterval(100);
    previewReaderTimer->setTimerType(Qt::PreciseTimer);
    connect(previewReaderTimer, &QTimer::timeout, this, &MainWindow::onPreviewReaderTick);
    startupDelayTimer = new QTimer(this);
    startupDelayTimer->setObjectName(QStringLiteral("startupDelayTimer"));
    startupDelayTimer->setInterval(1000);
    connect(startupDelayTimer, &QTimer::timeout, this, &MainWindow::onStartupDelayTick);
    startupDelayTimer->start();
    previewDrawerTimer = new QTimer(this);
    previewDrawerTimer->setObjectName(QStringLiteral("previewDrawerTimer"));
    previewDrawerTimer->setInterval(10);
    previewDrawerTimer->setTimerType(Qt::PreciseTimer);
    connect(previewDrawerTimer, &QTimer::timeout, this, &MainWindow::onPreviewDrawerTick);
    watchClientSize();
}

void MainWindow::createMenus() {
    QMenuBar* bar = menuBar();
    vqMenu = bar->addMenu(QStringLiteral("&VQ"));
    vqMenu->setObjectName(QStringLiteral("vqMenu"));
    vqResultsMenu = vqMenu->addMenu(QStringLiteral("wyniki"));
    vqResultsMenu->setObjectName(QStringLiteral("vqResultsMenu"));
    downloadAction = vqResultsMenu->addAction(QStringLiteral("wyślij do PC"));
    deleteMemoryAction = vqResultsMenu->addAction(QStringLiteral("skasuj ..."));
    connect(deleteMemoryAction, &QAction::triggered, this, &MainWindow::onDeleteMemory);
    deviceSettingsAction = vqMenu->addAction(QStringLiteral("ustawienia VQ ..."));
    switchOffAction = vqMenu->addAction(QStringLiteral("wyłącz VQ"));
    connect(switchOffAction, &QAction::triggered, this, &MainWindow::onSwitchOff);
    livePreviewAction = vqMenu->addAction(QStringLiteral("podgląd pulsometru"));
    connect(livePreviewAction, &QAction::triggered, this, &MainWindow::onLivePreview);
    createDeviceItems();
    createDiagnosticLogItem();

    pcMenu = bar->addMenu(QStringLiteral("&PC"));
    pcMenu->setObjectName(QStringLiteral("pcMenu"));
    pcResultsMenu = pcMenu->addMenu(QStringLiteral("wyniki"));
    pcResultsMenu->setObjectName(QStringLiteral("pcResultsMenu"));
    openSetAction = pcResultsMenu->addAction(QStringLiteral("otwórz zestaw ..."));
    connect(openSetAction, &QAction::triggered, this, &MainWindow::onOpenSet);
    createArchiveItems();

    criteriaAction = bar->addAction(QStringLiteral("kryteria"));
    connect(criteriaAction, &QAction::triggered, this, &MainWindow::onCriteria);
    // The spacers keep their blanks but stand in no menu: they are layout, not commands, and a
    // screen reader would read them as items without a name. One separator, which the bar's
    // style turns into the push to the right, puts the language and help items at the bar's
    // right end, in the bar itself, where the keyboard and a screen reader reach them.
    const QString blanks(kSpacerBlanks, u' ');
    firstSpacer = new QAction(blanks, this);
    secondSpacer = new QAction(blanks, this);
    thirdSpacer = new QAction(blanks, this);
    auto* style = new MenuBarStyle;
    style->setParent(bar);
    bar->setStyle(style);
    bar->addSeparator();
    languageAction = bar->addAction(QStringLiteral("Język"));
    helpMenu = bar->addMenu(QStringLiteral("Pomoc"));
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    helpIndexAction = helpMenu->addAction(QStringLiteral("Indeks"));
    aboutAction = helpMenu->addAction(QStringLiteral("O vq-service"));
    connect(languageAction, &QAction::triggered, this, &MainWindow::onLanguage);
    connect(helpIndexAction, &QAction::triggered, this, &MainWindow::onHelpIndex);
    connect(aboutAction, &QAction::triggered, this, &MainWindow::onAbout);

    const std::pair<QAction*, const char*> names[] = {
        {downloadAction, "downloadAction"},   {deleteMemoryAction, "deleteMemoryAction"},
        {deviceSettingsAction, "deviceSettingsAction"}, {switchOffAction, "switchOffAction"},
        {livePreviewAction, "livePreviewAction"}, {openSetAction, "openSetAction"},
        {criteriaAction, "criteriaAction"},   {firstSpacer, "firstSpacer"},
        {secondSpacer, "secondSpacer"},       {thirdSpacer, "thirdSpacer"},
        {languageAction, "languageAction"},   {helpIndexAction, "helpIndexAction"},
        {aboutAction, "aboutAction"}};
    for (const auto& [action, name] : names) action->setObjectName(QString::fromLatin1(name));

    vqMenu->menuAction()->setEnabled(false);
    pcMenu->menuAction()->setEnabled(false);
    criteriaAction->setEnabled(false);
    languageAction->setEnabled(false);
    helpMenu->menuAction()->setEnabled(false);
}

void MainWindow::createPanel() {
    QWidget* client = clientArea();
    resultsPanel = new QWidget(client);
    resultsPanel->setObjectName(QStringLiteral("resultsPanel"));
    resultsPanel->setGeometry((kWindowWidth - kPanelWidth) / 2, kPanelTop, kPanelWidth, height() - 80);
    resultsPanel->hide();

    chartStrip = new QScrollArea(resultsPanel);
    chartStrip->setObjectName(QStringLiteral("chartStrip"));
    chartStrip->setGeometry((kPanelWidth - kStripWidth) / 2, resultsPanel->y(), kStripWidth, vq::kChartHeight);
    chartStrip->setHorizontalScrollBar(new StripScrollBar(Qt::Horizontal));
    chartStrip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chartStrip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    chartStrip->horizontalScrollBar()->setTracking(true);
    chartStrip->setFrameShape(QFrame::NoFrame);
    auto* strip = new QWidget;
    // chartView sits 38 pixels left of and 30 above the strip's own position.
    const QPoint imagePos(chartStrip->x() - 38, chartStrip->y() - 30);
    chartView = new ChartImage(chartImage, strip);
    chartView->setObjectName(QStringLiteral("chartView"));
    chartView->move(imagePos);
    strip->setFixedSize(imagePos.x() + vq::kChartWidth, imagePos.y() + vq::kChartHeight);
    chartStrip->setWidget(strip);

    chartTitleLabel = PlainLabel(resultsPanel);
    chartTitleLabel->setObjectName(QStringLiteral("chartTitleLabel"));
    chartTitleLabel->move(chartStrip->x(), chartStrip->y() - 25);
    chartTitleLabel->hide();

    InstallResultsGridAccessibility();
    resultsGrid = new ResultsGrid(resultsPanel);
    resultsGrid->tableSource = {[this] { return set.count; },
                                [this](int result) { return rowItems(result + vq::kGridFixedRows); },
                                [this](int result) { return set.isMarked(static_cast<std::size_t>(result)); },
                                [this] { return columnTitles(); }};
    resultsGrid->setObjectName(QStringLiteral("resultsGrid"));
    QFont gridFont(QStringLiteral("Lucida Console"));
    gridFont.setStyleHint(QFont::TypeWriter);
    gridFont.setPixelSize(13);
    resultsGrid->setFont(gridFont);
    resultsGrid->setGeometry(chartStrip->x(), chartStrip->y() + chartStrip->height() + 10, kStripWidth,
                             vq::kGridRowHeight * vq::kGridFixedRows + 15);
    resultsGrid->drawCell = [this](QPainter& p, int col, int row, const QRect& r) { drawGridCell(p, col, row, r); };
    connect(resultsGrid, &ResultsGrid::cellSelected, this, &MainWindow::onRowSelected);
    connect(resultsGrid, &ResultsGrid::fixedCellClicked, this, &MainWindow::onFixedCellClicked);
    connect(resultsGrid, &ResultsGrid::mouseReleased, this, &MainWindow::onRowRangeSelected);

    auto makeBox = [this](QCheckBox*& box, const char* name, const QString& caption, void (MainWindow::*handler)()) {
        box = new QCheckBox(caption, resultsPanel);
        box->setObjectName(QString::fromLatin1(name));
        box->hide();
        vq::OnStateChanged(box, this, [this, handler] { (this->*handler)(); });
    };
    makeBox(markAllBox, "markAllBox", QStringLiteral("Wszystkie"), &MainWindow::onMarkAll);
    makeBox(markGoodBox, "markGoodBox", QStringLiteral("Dobre"), &MainWindow::onMarkGood);
    makeBox(markWrongBox, "markWrongBox", QStringLiteral("Złe"), &MainWindow::onMarkWrong);
    makeBox(ratingSwitchBox, "ratingSwitchBox", QStringLiteral("Oceń"), &MainWindow::onRatingSwitched);
    markAllBox->move(chartStrip->x(), 0);

    markCounterLabel = PlainLabel(resultsPanel);
    markCounterLabel->setObjectName(QStringLiteral("markCounterLabel"));
    markCounterLabel->setFont(resultsGrid->font());
    markCounterLabel->hide();

    auto makeButton = [this](QPushButton*& button, const char* name, const QString& caption,
                             void (MainWindow::*handler)()) {
        button = new QPushButton(caption, resultsPanel);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(0, 0, 115, 25);
        button->hide();
        if (handler) connect(button, &QPushButton::clicked, this, handler);
    };
    // Save as and export stand one place further left than the print button's row had them, so
    // the test report sits beside print (placePanelButtons).
    makeButton(saveAsButton, "saveAsButton", QStringLiteral("Zapisz jako ..."), &MainWindow::onSaveAs);
    makeButton(exportButton, "exportButton", QStringLiteral("Eksportuj do csv ..."), &MainWindow::onExport);
    makeButton(reportButton, "reportButton", QStringLiteral("Protokół ..."), &MainWindow::onReport);
    makeButton(printButton, "printButton", QStringLiteral("Drukuj ..."), &MainWindow::onPrint);
    makeButton(exitButton, "exitButton", QStringLiteral("Wyjście"), &MainWindow::onCloseResults);
    placePanelButtons();

    blankLabel = PlainLabel(resultsPanel);
    blankLabel->setObjectName(QStringLiteral("blankLabel"));
    blankLabel->hide();
    previewHintLabel = PlainLabel(resultsPanel);
    previewHintLabel->setObjectName(QStringLiteral("previewHintLabel"));
    previewHintLabel->setFont(TahomaPixels(19));
    // In the palette's own text colour: a fixed grey reads at 3.5 : 1 on a light window and not
    // at all on a dark one.
    previewHintLabel->hide();
}

void MainWindow::applyCaptions() {
    // Qt's own texts (file dialogs, standard buttons) follow the loaded language too.
    vq::ApplyQtTranslations(captions.languageName);
    auto caption = [this](QAction* action, const char* key) { action->setText(ToQString(text(key))); };
    auto captionMenu = [this](QMenu* menu, const char* key) { menu->setTitle(ToQString(text(key))); };
    caption(criteriaAction, "Form1_Criteria_Caption");
    caption(deviceSettingsAction, "Form1_VQ_setup_Caption");
    captionMenu(vqResultsMenu, "Form1_Results_Caption");
    caption(deleteMemoryAction, "Form1_Delete_Caption");
    captionMenu(helpMenu, "Form1_Help_Caption");
    caption(helpIndexAction, "Form1_Index_Caption");
    caption(livePreviewAction, "Form1_VQ_PREVIEW_Caption");
    caption(switchOffAction, "Form1_VQ_TURN_OFF_Caption");
    caption(languageAction, "Form1_Language_Caption");
    caption(aboutAction, "Form1_About_Caption");
    captionMenu(pcResultsMenu, "Form1_Results_Caption");
    caption(openSetAction, "Form1_Open_Caption");
    caption(downloadAction, "Form1_Send_to_PC_Caption");
    captionDeviceItems();
    captionArchiveItems();
    captionDiagnosticLogItem();
    // Names for a screen reader: the table and the chart strip.
    resultsGrid->setAccessibleName(ToQString(vq::WithoutMnemonic(text("Form1_Results_Caption"))));
    chartStrip->setAccessibleName(ToQString(text("Form1_Chart_Caption")));

    // Each box is 7 pixels a character plus 20 wide, or as wide as its text really needs in the
    // font at hand (a stand-in for Tahoma is wider), and starts where the one before it ends.
    int left = markAllBox->x();
    const std::pair<QCheckBox*, const char*> boxes[] = {{markAllBox, "Form1_All_Caption"},
                                                        {markGoodBox, "Form1_Good_Caption"},
                                                        {markWrongBox, "Form1_Wrong_Caption"},
                                                        {ratingSwitchBox, "Form1_Rate_It_Caption"}};
    for (const auto& [box, key] : boxes) {
        const QString t = ToQString(text(key));
        box->setText(t);
        const int width = std::max(7 * static_cast<int>(t.size()) + 20, box->sizeHint().width());
        box->setGeometry(left, box->y(), width, 21);
        left = box->x() + box->width();
    }
    markCounterLabel->move(left + 10, markCounterLabel->y());

    exitButton->setText(ToQString(text("Form1_Exit_Caption")));
    exportButton->setText(ToQString(text("Form1_Export_Caption")));
    saveAsButton->setText(ToQString(text("Form1_Save_As_Caption")));
    printButton->setText(ToQString(text("Form1_Print_Caption")));
    reportButton->setText(ToQString(vq::ReportCaption(captions, "Report_Button")));
    previewHintLabel->setText(ToQString(text("Form1_Press_START_Caption")));
    previewHintLabel->adjustSize();
    captionChartTitle();
    redrawGrid();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Inside the first show: main learns the start-up's result when show() returns. What is slow
    // (decrypting the settings) onFirstActivation queues behind the first paint itself.
    firstShow_.run([this] { onFirstActivation(); });
}

void MainWindow::onFirstActivation() {
    auto fail = [this](StartupResult result) {
        startupResult_ = result;
        startupDelayTimer->stop();
        supervisorTimer->stop();
        emit startupFinished(result);
    };

    // Only whether the settings are there: decrypting them (key stretching, milliseconds) waits
    // until the window is on the screen.
    if (!vq::ServerSettingsPresent(prompts_)) return fail(StartupResult::MissingContainer);
    QTimer::singleShot(0, this, [this] { updateServerSettings(); });
    bitmaps_.load();
    const QString blanks(kSpacerBlanks, u' ');
    firstSpacer->setText(blanks);
    secondSpacer->setText(blanks);
    thirdSpacer->setText(blanks);

    vq::LoadCriteria(wv);
    if (vq::LoadLanguage(captions, prompts_) == vq::LoadLanguageResult::MissingLanguageFile)
        return fail(StartupResult::MissingLanguageFile);
    languageAction->setIcon(captions.flagPath.empty() ? QIcon() : QIcon(QString::fromStdString(captions.flagPath)));
    applyCaptions();

    link.close();
    setWindowTitle(ToQString(vq::kProgramTitle));
    markCounterLabel->hide();

    const QString connecting = ToQString(text("Form1_Connection_Caption"));
    connectionLabel->setText(connecting);
    connectionLabel->adjustSize();
    connectionLabel->move((width() - 10 * static_cast<int>(connecting.size())) / 2, height() / 2 - 100);

    supervisor_.reset();
    startupResult_ = StartupResult::Ready;
    emit startupFinished(startupResult_);
}

const vq::ServerSettings& MainWindow::updateServerSettings() {
    if (!serverSettingsLoaded_) {
        serverSettingsLoaded_ = true;
        vq::LoadServerSettings(serverSettings_, prompts_);
        // Whatever may carry it, the diagnostic log never shows the update server's password.
        if (!serverSettings_.UpdatePassword.empty())
            session_->diagnostics().addSecret(vq::ToUtf8(serverSettings_.UpdatePassword));
    }
    return serverSettings_;
}

void MainWindow::setServerSettings(const vq::ServerSettings& settings) {
    serverSettings_ = settings;
    serverSettingsLoaded_ = true;
    if (!serverSettings_.UpdatePassword.empty())
        session_->diagnostics().addSecret(vq::ToUtf8(serverSettings_.UpdatePassword));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A preview still reading ends at its reader's tick, now: the VQ hears it before the link closes.
    if (linkReadByPreview()) {
        cancelPreview();
        onPreviewReaderTick();
    }
    // Not while a window opened from here runs a sequence, nor while the link is in use: the
    // windows close once their sequences have stopped, then this window.
    if (closeMustWait()) {
        closeAsked_ = true;
        event->ignore();
        QTimer::singleShot(50, this, [this] {
            if (closeAsked_) close();
        });
        return;
    }
    closeAsked_ = false;
    supervisorTimer->stop();
    previewReaderTimer->stop();
    startupDelayTimer->stop();
    previewDrawerTimer->stop();
    // The half second before the link closes, with the window still painting; what the preview
    // left to send goes out meanwhile.
    vq::WaitLettingTimersTick(500);
    session_->waitUntilIdle(2000);
    link.close();
    session_->goLocal();
    set.release();
    set = vq::MeasurementSet{};
    selectedRow_ = -1;
    resultsGrid->setRowCount(vq::kGridFixedRows);
    bitmaps_.release();
    captions.languageText.clear();
    saveWindowPlace();
    event->accept();
}

bool MainWindow::closeMustWait() {
    bool wait = false;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // A message box still open is answered first; it ends by itself.
        if (top == this || !top->isVisible() || !top->isModal() || top->inherits("QMessageBox")) continue;
        top->close();
        wait = true;
    }
    // The preview's last send may still be queued: that one is let go within the close.
    const vq::DeviceMode mode = session_->mode();
    if (mode == vq::DeviceMode::Sequence || mode == vq::DeviceMode::Programming || supervisor_.connecting() ||
        runner_->busy()) {
        session_->stopCurrent();
        wait = true;
    }
    return wait;
}

void MainWindow::showModalAtOffset(QDialog& window) {
    window.move(pos() + QPoint(200, 200));
    vq::KeepOnScreen(window);  // the offset may put it past the screen's edge
    window.exec();
}
