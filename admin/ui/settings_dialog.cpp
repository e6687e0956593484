// The device settings dialog: its layout, the read sequence with the boot-loader hand-over, the
// timer that checks the link and reports errors, and the buttons.
#include "admin/ui/settings_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

#include "admin/delete_memory.h"
#include "admin/download.h"
#include "admin/ui/printer_address_dialog.h"
#include "admin/ui/download_window.h"
#include "admin/ui/open_update_dialog.h"
#include "base/flag_scope.h"
#include "ui_common/link_sequence.h"

#include "ui_common/modal_window.h"
#include "ui_common/plain_label.h"

namespace vq {

SettingsDialog::SettingsDialog(const AdminContext& context, Link& link, QWidget* parent)
    : QDialog(parent), context_(context), link_(link) {
    setObjectName(QStringLiteral("SettingsDialog"));
    MakeModalWindow(*this, nullptr);  // the default follows the buttons, see followDefault()
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(688, 201);
    MarkAsSequenceCancel(this);
    setWindowTitle(QStringLiteral("Ustawienia"));

    Panel1 = new QWidget(this);
    Panel1->setGeometry(48, 16, 601, 146);
    Panel1->hide();

    auto label = [this](int x, int y, const char* text) {
        auto* l = PlainLabel(Panel1, QString::fromUtf8(text));
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    auto button = [](QWidget* parent, int x, int y, int w, int h, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), parent);
        b->setGeometry(x, y, w, h);
        b->setAutoDefault(false);
        return b;
    };
    Label6 = label(20, 6, "Wersja VQ:");
    Label7 = label(210, 6, "");
    Button8 = button(Panel1, 335, 8, 136, 20, "Sprawdź uaktualnienie");
    Label8 = label(20, 36, "Drukarka:");
    Button9 = button(Panel1, 335, 34, 136, 20, "Ustawienia");
    Button9->hide();
    Label1 = label(20, 66, "Czas w VQ:");
    Label2 = label(210, 66, "");
    Button1 = button(Panel1, 335, 64, 136, 20, "Ustaw wg PC");
    Label3 = label(20, 96, "Ilość pomiarów w pamięci:");
    Label4 = label(225, 96, "");
    Label22 = label(245, 96, "");
    Button2 = button(Panel1, 335, 90, 136, 20, "Wyślij do PC");
    Button3 = button(Panel1, 494, 90, 90, 20, "Skasuj ...");
    Label5 = label(20, 126, "Automatyczne wyłączenie po:");
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->move(220, 117);
    for (int minutes = 1; minutes <= 9; ++minutes) ComboBox1->addItem(QString::number(minutes));
    ComboBox1->setCurrentIndex(-1);
    Label5->setBuddy(ComboBox1);  // its name for a screen reader
    // 34 pixels wide, or as wide as the style needs to show a digit beside its arrow; "[min]"
    // follows it.
    ComboBox1->resize(std::max(34, ComboBox1->minimumSizeHint().width()), ComboBox1->sizeHint().height());
    Label21 = label(std::max(256, ComboBox1->x() + ComboBox1->width() + 2), 126, "[min]");
    Button6 = button(this, 304, 168, 90, 25, "OK");
    Button5 = button(this, 422, 168, 90, 25, "Anuluj");
    Button4 = button(this, 542, 168, 90, 25, "Zastosuj");
    for (QPushButton* b : {Button6, Button5, Button4}) b->setEnabled(false);
    followDefault();

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);

    connect(Timer1, &QTimer::timeout, this, &SettingsDialog::Timer1Timer);
    connect(ComboBox1, &QComboBox::activated, this, &SettingsDialog::ComboBox1Change);
    connect(Button1, &QPushButton::clicked, this, &SettingsDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &SettingsDialog::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &SettingsDialog::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &SettingsDialog::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &SettingsDialog::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &SettingsDialog::Button6Click);
    connect(Button8, &QPushButton::clicked, this, &SettingsDialog::Button8Click);
    connect(Button9, &QPushButton::clicked, this, &SettingsDialog::Button9Click);

    openUpdateDialog = [this](bool bootLoaderActive) { OpenUpdateDialog(context_, bootLoaderActive); };
    openDownloadWindow = [this] {
        DownloadWindow window(context_, link_, this);
        window.move(755, 330);
        window.exec();
    };
    openPrinterWindow = [this] {
        PrinterAddressDialog window(*this, this);
        window.move(pos() + QPoint(400, 200));
        window.exec();
    };
}

QString SettingsDialog::versionText() const { return Label7->text(); }

// Enter presses OK; while a changed switch-off time waits for Apply (OK is then disabled), it
// presses Apply.
void SettingsDialog::followDefault() {
    QPushButton* target = Button4->isEnabled() ? Button4 : Button6;
    target->setDefault(true);
}

void SettingsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Activation runs once the dialog is on the screen, so it is seen while the VQ is read.
    firstShow_.runAfterShown(*this, [this] { FormActivate(); });
}

bool SettingsDialog::runSequence(const std::function<void(SettingsValues& values, std::stop_token stop)>& work) {
    cancel_ = std::stop_source();
    SettingsValues values = context_.device;
    {
        FlagScope busy(busy_);
        RunLinkSequence(context_.gate, [&](std::stop_token stop) {
            LinkStopScope stopping(link_, stop);
            work(values, stop);
        }, cancel_.get_token());
    }
    static_cast<SettingsValues&>(context_.device) = values;
    const bool stopped = cancel_.stop_requested();
    if (closeAsked_) {
        closeAsked_ = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
    return !stopped;
}

void SettingsDialog::runChildWindow(const std::function<void()>& open) {
    ++childWindows_;
    open();
    --childWindows_;
}

void SettingsDialog::FormActivate() {
    ErrorCode = SettingsError::None;
    Ready = 0;
    // A result left from an earlier programming belongs to that one, not to this dialog.
    context_.device.ProgrammingResult = 0;
    auto caption = [this](const char* key) { return ToQString(LookupCaption(context_.captions, key)); };
    setWindowTitle(caption("Form1_Setup_Caption") + u' ' + QString::fromStdString(context_.link.deviceName()));
    Label6->setText(caption("Form3_VQ_Version_Caption"));
    Button8->setText(caption("Form3_Check_Update_Caption"));
    // The field's label, with its colon; a language file without it names the printer as the
    // print window does.
    const QString printer = caption("Form3_Printer_Caption");
    Label8->setText(printer.isEmpty() ? caption("Form6_Printer_Caption") : printer);
    Button9->setText(caption("Form1_Setup_Caption"));
    Label1->setText(caption("Form3_Time_IN_VQ_Caption"));
    Button1->setText(caption("Form3_Set_By_PC_Caption"));
    Label3->setText(caption("Form3_Number_Of_Meas_Caption"));
    Label22->setText(caption("Form3_Max_Caption"));
    Button2->setText(caption("Form3_Send_To_PC_Caption"));
    Button3->setText(caption("Form1_Delete_Caption"));
    Label5->setText(caption("Form3_Auto_Shutdown_Caption"));
    Button6->setText(caption("Form15_OK_Caption"));
    Button5->setText(caption("Form15_Cancel_Caption"));
    Button4->setText(caption("Form15_Apply_Caption"));
    for (QLabel* l : {Label6, Label8, Label1, Label3, Label22, Label5}) l->adjustSize();

    move(context_.mainWindow->x() + 100, y());
    Panel1->hide();
    Button4->setEnabled(false);
    Button5->setEnabled(false);
    Timer1->start(1000);
    BootLoaderActive = 0;

    ReadDeviceSettings();
    if (closed_) return;

    context_.device.pollingState = kPollingIdle;
    SavedCount = static_cast<uint32_t>(context_.device.storedCount);
    SavedAutoOff = static_cast<uint32_t>(context_.device.autoOffMinutes);
    // OK as well, so that Enter closes the dialog from the start (it stays disabled while a changed
    // switch-off time waits for Apply).
    for (QWidget* w : std::initializer_list<QWidget*>{Button1, Button2, Button3, Button6, Button8, Button9, ComboBox1})
        w->setEnabled(true);
    followDefault();
    Button9->show();
}

void SettingsDialog::ReadDeviceSettings() {
    Ready = 0;
    context_.pauseSupervisor();
    ComboBox1->setCurrentIndex(-1);
    SettingsRead read;
    UiThreadMessages boxes(context_.prompts);
    runSequence([&](SettingsValues& values, std::stop_token stop) {
        read = vq::ReadDeviceSettings(link_, values, boxes, true, stop);
    });
    if (read.cancelled) {
        // Given up by Escape or the close: the dialog goes, showing no error.
        close();
        return;
    }

    if (read.bootLoader) {
        BootLoaderActive = 1;
        if (read.answerSent) {
            Timer1->stop();
            Button8Click();
        }
        close();
        Ready = 1;
        context_.resumeSupervisor();
        return;
    }
    showReadValues(read);
    if (read.errorCode != SettingsError::None) {
        ErrorCode = read.errorCode;
        return;
    }
    Ready = 1;
}

void SettingsDialog::showReadValues(const SettingsRead& read) {
    const DeviceValues& device = context_.device;
    if (read.versionRead) Label7->setText(QString::fromLatin1(device.version.data(), 4));
    if (read.countRead) {
        Label4->setText(QString::fromStdString(CountText(device.storedCount)));
        Label22->setText(QString::fromStdString(MaxCountText()));
        Button2->setEnabled(device.storedCount != 0);
        Button3->setEnabled(device.storedCount != 0);
    }
    if (read.autoOffRead) selectAutoOff();
    if (read.clockRead) Label2->setText(QString::fromStdString(ClockText(device.clock)));
    for (QLabel* l : {Label7, Label4, Label22, Label2}) l->adjustSize();
}

// The list item whose text is the switch-off minutes in decimal. A time outside 1 to 9 gets an
// item of its own after them, so the box never stands empty and Apply keeps that time unless
// another is picked.
void SettingsDialog::selectAutoOff() {
    while (ComboBox1->count() > 9) ComboBox1->removeItem(9);
    const QString minutes = QString::number(context_.device.autoOffMinutes);
    int index = ComboBox1->findText(minutes, Qt::MatchExactly);
    if (index < 0) {
        ComboBox1->addItem(minutes);
        index = ComboBox1->count() - 1;
    }
    ComboBox1->setCurrentIndex(index);
    // Wide enough for the longest item, an extra one included.
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ComboBox1->resize(std::max(34, ComboBox1->sizeHint().width()), ComboBox1->height());
    Label21->move(std::max(256, ComboBox1->x() + ComboBox1->width() + 2), Label21->y());
}

void SettingsDialog::Timer1Timer() {
    if (BootLoaderActive == 1) return;
    // A tick inside a running sequence of this dialog waits for the next one.
    if (busy_) return;
    if (ErrorCode != SettingsError::None) {
        // A window opened from here is still open: the report waits until it has closed.
        if (childWindows_ > 0) return;
        Timer1->stop();
        context_.link.log("!ERROR! | settings: %s (communication error %d)\n", SettingsErrorText(ErrorCode),
                          CodeNumber(ErrorCode));
        context_.prompts.show(CommErrorText(context_.captions, ErrorCode),
                              LookupCaption(context_.captions, "Form1_Attention_Caption"), MessageIcon::Error);
        close();
        return;
    }
    Panel1->show();
    // No check while a sequence of this dialog or of a window opened from it uses the link.
    if (Ready == 1 && !context_.gate.sequenceRunning()) {
        bool alive = true;
        Ready = 0;
        const bool ran = runSequence([&](SettingsValues&, std::stop_token) {
            alive = context_.linkCheck.CheckLink(link_);
        });
        Ready = 1;
        if (ran && !alive) ErrorCode = SettingsError::LinkLost;
    }
}

void SettingsDialog::ComboBox1Change() {
    Button6->setEnabled(false);
    Button5->setEnabled(true);
    Button4->setEnabled(true);
    followDefault();
}

void SettingsDialog::Button1Click() {
    Ready = 0;
    Label2->clear();
    Label2->repaint();
    SettingsError result = SettingsError::None;
    if (!runSequence([&](SettingsValues& values, std::stop_token) { result = SetClockFromPc(link_, values); })) {
        Ready = 1;
        return;
    }
    // A VQ that shows another time than the one sent did not take it: its own message, and the
    // dialog stays, with the clock the VQ shows.
    if (result != SettingsError::None && result != SettingsError::ClockNotTaken) ErrorCode = result;
    if (result == SettingsError::ClockReadBackFailed) return;
    Label2->setText(QString::fromStdString(ClockText(context_.device.clock)));
    Label2->adjustSize();
    if (result == SettingsError::ClockNotTaken)
        context_.prompts.show(LookupCaption(context_.captions, "Form3_Clock_Not_Taken_Caption"),
                              LookupCaption(context_.captions, "Form1_Attention_Caption"), MessageIcon::Error);
    Ready = 1;
}

void SettingsDialog::Button4Click() {
    const uint8_t wasReady = Ready;
    Ready = 0;
    // Apply is enabled only after an item was chosen; without one there is nothing to write.
    if (ComboBox1->currentIndex() < 0) {
        Ready = wasReady;
        return;
    }
    context_.device.autoOffMinutes = ComboBox1->currentText().toInt();
    SettingsError result = SettingsError::None;
    if (!runSequence([&](SettingsValues& values, std::stop_token) { result = WriteAutoOff(link_, values); })) {
        Ready = wasReady;
        return;
    }
    if (result != SettingsError::None) {
        ErrorCode = result;
        return;
    }
    Button4->setEnabled(false);
    Button6->setEnabled(true);
    followDefault();
    selectAutoOff();
    const bool ran = runSequence([&](SettingsValues& values, std::stop_token) {
        link_.pause(kApplySettlePauseMs);
        result = ReadAutoOff(link_, values);
    });
    if (!ran) {
        Ready = wasReady;
        return;
    }
    if (result != SettingsError::None) {
        ErrorCode = result;
        return;
    }
    // What the VQ holds now: a VQ that refused the new time shows the one it kept.
    selectAutoOff();
    Ready = wasReady;
}

void SettingsDialog::Button5Click() {
    Ready = 0;
    SettingsError result = SettingsError::None;
    const bool ran = runSequence([&](SettingsValues& values, std::stop_token) {
        result = RestoreSettings(link_, values, static_cast<int32_t>(SavedAutoOff), static_cast<int32_t>(SavedCount));
    });
    if (!ran) {
        Ready = 1;
        return;
    }
    if (result != SettingsError::None) {
        ErrorCode = result;
        return;
    }
    ReadDeviceSettings();
    Button6->setEnabled(true);
    Button5->setEnabled(false);
    Button4->setEnabled(false);
    followDefault();
    Ready = 1;
}

void SettingsDialog::Button6Click() { close(); }

void SettingsDialog::Button2Click() { runChildWindow(openDownloadWindow); }

void SettingsDialog::Button3Click() {
    cancel_ = std::stop_source();
    {
        FlagScope busy(busy_);
        context_.deleteMemory(link_, cancel_.get_token());
    }
    if (closeAsked_) {
        closeAsked_ = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
    Label4->setText(QString::fromStdString(CountText(context_.device.storedCount)));
    Label4->adjustSize();
    if (context_.device.storedCount == 0) {
        Button2->setEnabled(false);
        Button3->setEnabled(false);
        Button5->setEnabled(true);
    }
}

void SettingsDialog::Button8Click() {
    runChildWindow([this] { openUpdateDialog(BootLoaderActive == 1); });
    if (context_.device.ProgrammingResult != 0) close();
}

void SettingsDialog::Button9Click() {
    QCursor* before = QApplication::overrideCursor();
    ReadPrinterAddress();
    // The window would only show an address that was not read; the timer reports error 15.
    if (ErrorCode == SettingsError::PrinterFailed) return;
    runChildWindow(openPrinterWindow);
    while (QApplication::overrideCursor() != nullptr && QApplication::overrideCursor() != before)
        QApplication::restoreOverrideCursor();
}

void SettingsDialog::ReadPrinterAddress() {
    const uint8_t wasReady = Ready;
    Ready = 0;
    SettingsError result = SettingsError::None;
    if (!runSequence([&](SettingsValues& values, std::stop_token) { result = vq::ReadPrinterAddress(link_, values); })) {
        Ready = wasReady;
        return;
    }
    if (result != SettingsError::None) {
        ErrorCode = result;
        return;
    }
    Ready = wasReady;
}

void SettingsDialog::keyPressEvent(QKeyEvent* event) {
    // Escape runs Cancel, enabled or not, and leaves the dialog open; while a sequence runs it
    // stops that sequence instead.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (busy_) cancel_.request_stop();
        else Button5Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SettingsDialog::closeEvent(QCloseEvent* event) {
    // Not while a sequence runs: it is told to stop, and the dialog is closed after it.
    if (busy_) {
        closeAsked_ = true;
        cancel_.request_stop();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void SettingsDialog::done(int result) {
    if (!closed_) {
        closed_ = true;
        FormClose();
    }
    QDialog::done(result);
}

void SettingsDialog::FormClose() {
    Timer1->stop();
    context_.device.pollingState = kPollingIdle;
    context_.resumeSupervisor();
}

}  // namespace vq
