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
#include "ui_common/plain_label.h"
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

}  // namespace

// The bitmaps are compiled into the static window library; its resources need registering.
static void InitBitmapResources() { Q_INIT_RESOURCE(bitmaps); }

MainWindow::MainWindow(vq::Prompts& prompts, QWidget* parent)
    : QMainWindow(parent),
      chartImage(vq::MakeChartImage(ScreenPixelRatio())),
      prompts_(prompts),
      supervisor_(*this, device, captions, prompts) {
    InitBitmapResources();
    FormCreate();
}

MainWindow::~MainWindow() = default;

void MainWindow::FormCreate() {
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

    Label1 = PlainLabel(client, QStringLiteral("Label1"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(TahomaPixels(21));

    Memo1 = new QPlainTextEdit(client);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setGeometry(361, 287, 511, 58);
    Memo1->hide();
    // The link also logs from the worker thread of a long sequence: the box is then changed
    // by the window thread, later, never from the worker.
    link.onLogLine = [this](const std::string& line) {
        QString text = QString::fromStdString(line);
        while (text.endsWith(u'\n') || text.endsWith(u'\r')) text.chop(1);
        onWindowThread(Memo1, [this, text] {
            Memo1->appendPlainText(text);
            Memo1->repaint();
        });
    };
    link.onSearchVisible = [this](bool visible) {
        onWindowThread(Memo1, [this, visible] {
            Memo1->setVisible(visible);
            if (visible) {
                Memo1->raise();
                Memo1->repaint();
            }
        });
    };

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &MainWindow::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(100);
    Timer2->setTimerType(Qt::PreciseTimer);
    connect(Timer2, &QTimer::timeout, this, &MainWindow::Timer2Timer);
    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(1000);
    connect(Timer3, &QTimer::timeout, this, &MainWindow::Timer3Timer);
    Timer3->start();
    Timer4 = new QTimer(this);
    Timer4->setObjectName(QStringLiteral("Timer4"));
    Timer4->setInterval(10);
    Timer4->setTimerType(Qt::PreciseTimer);
    connect(Timer4, &QTimer::timeout, this, &MainWindow::Timer4Timer);
    watchClientSize();
}

void MainWindow::createMenus() {
    QMenuBar* bar = menuBar();
    VQ = bar->addMenu(QStringLiteral("VQ"));
    VQ->setObjectName(QStringLiteral("VQ"));
    Stateout1 = VQ->addMenu(QStringLiteral("wyniki"));
    Stateout1->setObjectName(QStringLiteral("Stateout1"));
    pobierz1 = Stateout1->addAction(QStringLiteral("wyślij do PC"));
    skasuj1 = Stateout1->addAction(QStringLiteral("skasuj ..."));
    connect(skasuj1, &QAction::triggered, this, &MainWindow::skasuj1Click);
    ustawienia2 = VQ->addAction(QStringLiteral("ustawienia VQ ..."));
    wyczPT1 = VQ->addAction(QStringLiteral("wyłącz VQ"));
    connect(wyczPT1, &QAction::triggered, this, &MainWindow::wyczPT1Click);
    Monitor1 = VQ->addAction(QStringLiteral("podgląd pulsometru"));
    connect(Monitor1, &QAction::triggered, this, &MainWindow::Monitor1Click);
    createDeviceItems();

    PC = bar->addMenu(QStringLiteral("PC"));
    PC->setObjectName(QStringLiteral("PC"));
    wyniki1 = PC->addMenu(QStringLiteral("wyniki"));
    wyniki1->setObjectName(QStringLiteral("wyniki1"));
    wczytaj1 = wyniki1->addAction(QStringLiteral("otwórz zestaw ..."));
    connect(wczytaj1, &QAction::triggered, this, &MainWindow::wczytaj1Click);

    kryteria1 = bar->addAction(QStringLiteral("kryteria"));
    connect(kryteria1, &QAction::triggered, this, &MainWindow::kryteria1Click);
    // The spacers keep their blanks but stand in no menu: they are layout, not commands, and a
    // screen reader would read them as items without a name. One separator, which the bar's
    // style turns into the push to the right, puts the language and help items at the bar's
    // right end, in the bar itself, where the keyboard and a screen reader reach them.
    const QString blanks(kSpacerBlanks, u' ');
    s1 = new QAction(blanks, this);
    s2 = new QAction(blanks, this);
    s3 = new QAction(blanks, this);
    auto* style = new MenuBarStyle;
    style->setParent(bar);
    bar->setStyle(style);
    bar->addSeparator();
    Jzyk2 = bar->addAction(QStringLiteral("Język"));
    Pomoc1 = bar->addMenu(QStringLiteral("Pomoc"));
    Pomoc1->setObjectName(QStringLiteral("Pomoc1"));
    Indeks1 = Pomoc1->addAction(QStringLiteral("Indeks"));
    Ovqservice1 = Pomoc1->addAction(QStringLiteral("O vq-service"));
    connect(Jzyk2, &QAction::triggered, this, &MainWindow::Jzyk2Click);
    connect(Indeks1, &QAction::triggered, this, &MainWindow::Indeks1Click);
    connect(Ovqservice1, &QAction::triggered, this, &MainWindow::Ovqservice1Click);

    const std::pair<QAction*, const char*> names[] = {
        {pobierz1, "pobierz1"}, {skasuj1, "skasuj1"}, {ustawienia2, "ustawienia2"},
        {wyczPT1, "wyczPT1"}, {Monitor1, "Monitor1"}, {wczytaj1, "wczytaj1"},
        {kryteria1, "kryteria1"}, {s1, "s1"}, {s2, "s2"}, {s3, "s3"}, {Jzyk2, "Jzyk2"},
        {Indeks1, "Indeks1"}, {Ovqservice1, "Ovqservice1"}};
    for (const auto& [action, name] : names) action->setObjectName(QString::fromLatin1(name));

    VQ->menuAction()->setEnabled(false);
    PC->menuAction()->setEnabled(false);
    kryteria1->setEnabled(false);
    Jzyk2->setEnabled(false);
    Pomoc1->menuAction()->setEnabled(false);
}

void MainWindow::createPanel() {
    QWidget* client = clientArea();
    Panel1 = new QWidget(client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry((kWindowWidth - kPanelWidth) / 2, kPanelTop, kPanelWidth, height() - 80);
    Panel1->hide();

    ScrollBox1 = new QScrollArea(Panel1);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setGeometry((kPanelWidth - kStripWidth) / 2, Panel1->y(), kStripWidth, vq::kChartHeight);
    ScrollBox1->setHorizontalScrollBar(new StripScrollBar(Qt::Horizontal));
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ScrollBox1->horizontalScrollBar()->setTracking(true);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    auto* strip = new QWidget;
    // Image1 sits 38 pixels left of and 30 above the strip's own position.
    const QPoint imagePos(ScrollBox1->x() - 38, ScrollBox1->y() - 30);
    Image1 = new ChartImage(chartImage, strip);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->move(imagePos);
    strip->setFixedSize(imagePos.x() + vq::kChartWidth, imagePos.y() + vq::kChartHeight);
    ScrollBox1->setWidget(strip);

    Label4 = PlainLabel(Panel1);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->move(ScrollBox1->x(), ScrollBox1->y() - 25);
    Label4->hide();

    StringGrid1 = new ResultsGrid(Panel1);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    QFont gridFont(QStringLiteral("Lucida Console"));
    gridFont.setStyleHint(QFont::TypeWriter);
    gridFont.setPixelSize(13);
    StringGrid1->setFont(gridFont);
    StringGrid1->setGeometry(ScrollBox1->x(), ScrollBox1->y() + ScrollBox1->height() + 10, kStripWidth,
                             vq::kGridRowHeight * vq::kGridFixedRows + 15);
    StringGrid1->fixedColor = palette().color(QPalette::Button);
    StringGrid1->normalColor = palette().color(QPalette::Base);
    StringGrid1->drawCell = [this](QPainter& p, int col, int row, const QRect& r) { StringGrid1DrawCell(p, col, row, r); };
    connect(StringGrid1, &ResultsGrid::cellSelected, this, &MainWindow::StringGrid1SelectCell);
    connect(StringGrid1, &ResultsGrid::fixedCellClicked, this, &MainWindow::StringGrid1FixedCellClick);
    connect(StringGrid1, &ResultsGrid::mouseReleased, this, &MainWindow::StringGrid1MouseUp);

    auto makeBox = [this](QCheckBox*& box, const char* name, const QString& caption, void (MainWindow::*handler)()) {
        box = new QCheckBox(caption, Panel1);
        box->setObjectName(QString::fromLatin1(name));
        box->hide();
        connect(box, &QCheckBox::clicked, this, handler);
    };
    makeBox(CheckBox3, "CheckBox3", QStringLiteral("Wszystkie"), &MainWindow::CheckBox3Click);
    makeBox(CheckBox1, "CheckBox1", QStringLiteral("Dobre"), &MainWindow::CheckBox1Click);
    makeBox(CheckBox2, "CheckBox2", QStringLiteral("Złe"), &MainWindow::CheckBox2Click);
    makeBox(CheckBox4, "CheckBox4", QStringLiteral("Oceń"), &MainWindow::CheckBox4Click);
    CheckBox3->move(ScrollBox1->x(), 0);

    Label6 = PlainLabel(Panel1);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setFont(StringGrid1->font());
    Label6->hide();

    auto makeButton = [this](QPushButton*& button, const char* name, const QString& caption,
                             void (MainWindow::*handler)()) {
        button = new QPushButton(caption, Panel1);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(0, 0, 115, 25);
        button->hide();
        if (handler) connect(button, &QPushButton::clicked, this, handler);
    };
    // Save as and export stand one place further left than the print button's row had them, so
    // the test report sits beside print (placePanelButtons).
    makeButton(Button3, "Button3", QStringLiteral("Zapisz jako ..."), &MainWindow::Button3Click);
    makeButton(Button4, "Button4", QStringLiteral("Eksportuj do csv ..."), &MainWindow::Button4Click);
    makeButton(ReportButton, "ReportButton", QStringLiteral("Protokół ..."), &MainWindow::ReportButtonClick);
    makeButton(Button5, "Button5", QStringLiteral("Drukuj ..."), &MainWindow::Button5Click);
    makeButton(Button1, "Button1", QStringLiteral("Wyjście"), &MainWindow::Button1Click);
    placePanelButtons();

    Label2 = PlainLabel(Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->hide();
    Label7 = PlainLabel(Panel1);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label7->setFont(TahomaPixels(19));
    QPalette grey = Label7->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    Label7->setPalette(grey);
    Label7->hide();
}

void MainWindow::ApplyMainCaptions() {
    // Qt's own texts (file dialogs, standard buttons) follow the loaded language too.
    vq::ApplyQtTranslations(captions.languageName);
    auto caption = [this](QAction* action, const char* key) { action->setText(ToQString(text(key))); };
    auto captionMenu = [this](QMenu* menu, const char* key) { menu->setTitle(ToQString(text(key))); };
    caption(kryteria1, "Form1_Criteria_Caption");
    caption(ustawienia2, "Form1_VQ_setup_Caption");
    captionMenu(Stateout1, "Form1_Results_Caption");
    caption(skasuj1, "Form1_Delete_Caption");
    captionMenu(Pomoc1, "Form1_Help_Caption");
    caption(Indeks1, "Form1_Index_Caption");
    caption(Monitor1, "Form1_VQ_PREVIEW_Caption");
    caption(wyczPT1, "Form1_VQ_TURN_OFF_Caption");
    caption(Jzyk2, "Form1_Language_Caption");
    caption(Ovqservice1, "Form1_About_Caption");
    captionMenu(wyniki1, "Form1_Results_Caption");
    caption(wczytaj1, "Form1_Open_Caption");
    caption(pobierz1, "Form1_Send_to_PC_Caption");
    captionDeviceItems();
    // Names for a screen reader: the table and the chart strip.
    StringGrid1->setAccessibleName(ToQString(text("Form1_Results_Caption")));
    ScrollBox1->setAccessibleName(ToQString(text("Form1_Chart_Caption")));

    // Each box is 7 pixels a character plus 20 wide, or as wide as its text really needs in the
    // font at hand (a stand-in for Tahoma is wider), and starts where the one before it ends.
    int left = CheckBox3->x();
    const std::pair<QCheckBox*, const char*> boxes[] = {{CheckBox3, "Form1_All_Caption"},
                                                        {CheckBox1, "Form1_Good_Caption"},
                                                        {CheckBox2, "Form1_Wrong_Caption"},
                                                        {CheckBox4, "Form1_Rate_It_Caption"}};
    for (const auto& [box, key] : boxes) {
        const QString t = ToQString(text(key));
        box->setText(t);
        const int width = std::max(7 * static_cast<int>(t.size()) + 20, box->sizeHint().width());
        box->setGeometry(left, box->y(), width, 21);
        left = box->x() + box->width();
    }
    Label6->move(left + 10, Label6->y());

    Button1->setText(ToQString(text("Form1_Exit_Caption")));
    Button4->setText(ToQString(text("Form1_Export_Caption")));
    Button3->setText(ToQString(text("Form1_Save_As_Caption")));
    Button5->setText(ToQString(text("Form1_Print_Caption")));
    ReportButton->setText(ToQString(vq::ReportCaption(captions, "Report_Button")));
    Label7->setText(ToQString(text("Form1_Press_START_Caption")));
    Label7->adjustSize();
    captionChartTitle();
    redrawGrid();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Inside the first show: main learns the start-up's result when show() returns. What is slow
    // (decrypting the settings) FormActivate queues behind the first paint itself.
    firstShow_.run([this] { FormActivate(); });
}

void MainWindow::FormActivate() {
    auto fail = [this](StartupResult result) {
        startupResult_ = result;
        Timer3->stop();
        Timer1->stop();
        emit startupFinished(result);
    };

    // Only whether the settings are there: decrypting them (key stretching, milliseconds) waits
    // until the window is on the screen.
    if (!vq::ServerSettingsPresent(prompts_)) return fail(StartupResult::MissingContainer);
    QTimer::singleShot(0, this, [this] { updateServerSettings(); });
    bitmaps_.load();
    const QString blanks(kSpacerBlanks, u' ');
    s1->setText(blanks);
    s2->setText(blanks);
    s3->setText(blanks);

    vq::LoadCriteria(wv);
    if (vq::LoadLanguage(captions, prompts_) == vq::LoadLanguageResult::MissingLanguageFile)
        return fail(StartupResult::MissingLanguageFile);
    Jzyk2->setIcon(captions.flagPath.empty() ? QIcon() : QIcon(QString::fromStdString(captions.flagPath)));
    ApplyMainCaptions();

    link.close();
    setWindowTitle(ToQString(vq::kProgramTitle));
    Label6->hide();

    const QString connecting = ToQString(text("Form1_Connection_Caption"));
    Label1->setText(connecting);
    Label1->adjustSize();
    Label1->move((width() - 10 * static_cast<int>(connecting.size())) / 2, height() / 2 - 100);

    supervisor_.reset();
    startupResult_ = StartupResult::Ready;
    emit startupFinished(startupResult_);
}

const vq::ServerSettings& MainWindow::updateServerSettings() {
    if (!serverSettingsLoaded_) {
        serverSettingsLoaded_ = true;
        vq::LoadServerSettings(serverSettings_, prompts_);
    }
    return serverSettings_;
}

void MainWindow::setServerSettings(const vq::ServerSettings& settings) {
    serverSettings_ = settings;
    serverSettingsLoaded_ = true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Not while a link sequence runs off the window thread: it still uses the link. It is told to
    // stop, and the window closes once it has ended.
    if (supervisor_.sequenceRunning()) {
        closeAsked_ = true;
        stopOnClose_.request_stop();
        event->ignore();
        return;
    }
    // A preview still reading ends at its reader's tick, now: the VQ hears it before the link closes.
    if (linkReadByPreview()) {
        cancelPreview();
        Timer2Timer();
    }
    Timer1->stop();
    Timer2->stop();
    Timer3->stop();
    Timer4->stop();
    // The half second before the link closes, with the window still painting.
    vq::WaitLettingTimersTick(500);
    link.close();
    set.release();
    set = vq::MeasurementSet{};
    selectedRow_ = -1;
    StringGrid1->setRowCount(vq::kGridFixedRows);
    bitmaps_.release();
    captions.languageText.clear();
    saveWindowPlace();
    event->accept();
}

void MainWindow::closeIfAsked() {
    if (closeAsked_ && !supervisor_.sequenceRunning()) QTimer::singleShot(0, this, &QWidget::close);
}

void MainWindow::showModalAtOffset(QDialog& window) {
    window.move(pos() + QPoint(200, 200));
    window.exec();
}
