// The device settings dialog: its layout, the read sequence with the boot-loader hand-over, the
// timer that checks the link and reports errors, and the buttons.
#include "admin/ui/comm_error_report.h"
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
#include "admin/ui/update_server_dialog.h"
#include "ui_common/link_sequence.h"

#include "ui_common/modal_window.h"
#include "ui_common/plain_label.h"

namespace vq {

SettingsDialog::SettingsDialog(const AdminContext& context, Link& link, QWidget* parent)
    : QDialog(parent), context_(context), link_(link), runner_(*this, context.session) {
    setObjectName(QStringLiteral("SettingsDialog"));
    MakeModalWindow(*this, nullptr);  // the default follows the buttons, see followDefault()
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(688, 201);
    MarkAsSequenceCancel(this);
    setWindowTitle(QStringLiteral("Ustawienia"));

    devicePanel = new QWidget(this);
    devicePanel->setGeometry(48, 16, 601, 146);
    devicePanel->hide();
    readingLabel = PlainLabel(this);
    readingLabel->setObjectName(QStringLiteral("readingLabel"));
    readingLabel->move(56, 172);
    readingLabel->hide();

    auto label = [this](int x, int y, const char* text) {
        auto* l = PlainLabel(devicePanel, QString::fromUtf8(text));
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
    versionCaption = label(20, 6, "Wersja VQ:");
    versionLabel = label(210, 6, "");
    checkForUpdateButton = button(devicePanel, 335, 8, 136, 20, "Sprawdź uaktualnienie");
    // Beside it, the update server a site sets for itself.
    updateServerButton = button(devicePanel, 494, 8, 107, 20, "Serwer aktualizacji ...");
    printerCaption = label(20, 36, "Drukarka:");
    printerSettingsButton = button(devicePanel, 335, 34, 136, 20, "Ustawienia");
    printerSettingsButton->hide();
    clockCaption = label(20, 66, "Czas w VQ:");
    clockLabel = label(210, 66, "");
    setClockButton = button(devicePanel, 335, 64, 136, 20, "Ustaw wg PC");
    storedCountCaption = label(20, 96, "Ilość pomiarów w pamięci:");
    storedCountLabel = label(225, 96, "");
    maxCountLabel = label(245, 96, "");
    sendToPcButton = button(devicePanel, 335, 90, 136, 20, "Wyślij do PC");
    deleteButton = button(devicePanel, 494, 90, 90, 20, "Skasuj ...");
    autoOffCaption = label(20, 126, "Automatyczne wyłączenie po:");
    autoOffCombo = new QComboBox(devicePanel);
    autoOffCombo->move(220, 117);
    for (int minutes = 1; minutes <= 9; ++minutes) autoOffCombo->addItem(QString::number(minutes));
    autoOffCombo->setCurrentIndex(-1);
    autoOffCaption->setBuddy(autoOffCombo);  // its name for a screen reader
    // 34 pixels wide, or as wide as the style needs to show a digit beside its arrow; "[min]"
    // follows it.
    autoOffCombo->resize(std::max(34, autoOffCombo->minimumSizeHint().width()), autoOffCombo->sizeHint().height());
    minutesCaption = label(std::max(256, autoOffCombo->x() + autoOffCombo->width() + 2), 126, "[min]");
    okButton = button(this, 304, 168, 90, 25, "OK");
    cancelButton = button(this, 422, 168, 90, 25, "Anuluj");
    applyButton = button(this, 542, 168, 90, 25, "Zastosuj");
    for (QPushButton* b : {okButton, cancelButton, applyButton}) b->setEnabled(false);
    followDefault();

    linkCheckTimer = new QTimer(this);
    linkCheckTimer->setInterval(1000);

    connect(linkCheckTimer, &QTimer::timeout, this, &SettingsDialog::onLinkCheckTick);
    connect(autoOffCombo, &QComboBox::activated, this, &SettingsDialog::onAutoOffChanged);
    connect(setClockButton, &QPushButton::clicked, this, &SettingsDialog::onSetClock);
    connect(sendToPcButton, &QPushButton::clicked, this, &SettingsDialog::onSendToPc);
    connect(deleteButton, &QPushButton::clicked, this, &SettingsDialog::onDelete);
    connect(applyButton, &QPushButton::clicked, this, &SettingsDialog::onApply);
    connect(cancelButton, &QPushButton::clicked, this, &SettingsDialog::onCancel);
    connect(okButton, &QPushButton::clicked, this, &SettingsDialog::onOk);
    connect(checkForUpdateButton, &QPushButton::clicked, this, &SettingsDialog::onCheckForUpdate);
    connect(printerSettingsButton, &QPushButton::clicked, this, &SettingsDialog::onPrinterSettings);
    connect(updateServerButton, &QPushButton::clicked, this, &SettingsDialog::onUpdateServer);

    openUpdateDialog = [this](bool bootLoaderActive) { OpenUpdateDialog(context_, bootLoaderActive); };
    openDownloadWindow = [this] {
        DownloadWindow window(context_, link_, this);
        window.move(755, 330);
        window.exec();
        // "Show": the set in the main window's grid, which this dialog leaves in view.
        if (window.showSetAsked && context_.showDownloadedSet) {
            context_.showDownloadedSet(window.fileName);
            QTimer::singleShot(0, this, &QWidget::close);
        }
    };
    openServerWindow = [this] {
        UpdateServerDialog window(context_, ".", this);
        window.move(pos() + QPoint(400, 200));
        window.exec();
    };
    openPrinterWindow = [this] {
        PrinterAddressDialog window(*this, this);
        window.move(pos() + QPoint(400, 200));
        window.exec();
    };
}

QString SettingsDialog::versionText() const { return versionLabel->text(); }

// Enter presses OK; while a changed switch-off time waits for Apply (OK is then disabled), it
// presses Apply.
void SettingsDialog::followDefault() {
    QPushButton* target = applyButton->isEnabled() ? applyButton : okButton;
    target->setDefault(true);
}

void SettingsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Activation runs once the dialog is on the screen, so it is seen while the VQ is read.
    firstShow_.runAfterShown(*this, [this] { onActivate(); });
}

bool SettingsDialog::runSequence(std::function<void(SettingsValues& values, std::stop_token stop)> work,
                                 std::function<void(bool ran)> then) {
    auto values = std::make_shared<SettingsValues>(context_.device);
    Link& link = link_;
    return runner_.start(
        [&link, values, work = std::move(work)](std::stop_token stop) {
            LinkStopScope stopping(link, stop);
            work(*values, stop);
        },
        [this, values, then = std::move(then)](bool stopped) {
            static_cast<SettingsValues&>(context_.device) = *values;
            if (then) then(!stopped);
        });
}

void SettingsDialog::runChildWindow(const std::function<void()>& open) {
    ++childWindows_;
    open();
    --childWindows_;
}

void SettingsDialog::onActivate() {
    ErrorCode = SettingsError::None;
    Ready = 0;
    // A result left from an earlier programming belongs to that one, not to this dialog.
    context_.device.ProgrammingResult = 0;
    auto caption = [this](const char* key) { return ToQString(LookupCaption(context_.captions, key)); };
    setWindowTitle(WindowTitle(caption("Form1_Setup_Caption")) + u' ' + QString::fromStdString(context_.link.deviceName()));
    versionCaption->setText(caption("Form3_VQ_Version_Caption"));
    checkForUpdateButton->setText(caption("Form3_Check_Update_Caption"));
    const QString server = caption("Form3_Update_Server_Caption");
    updateServerButton->setText(server.isEmpty() ? QStringLiteral("Update Server...") : server);
    // A longer caption takes room to the left, up to the update button, keeping the right edge.
    const int serverRight = updateServerButton->geometry().right();
    const int serverWidth = std::clamp(updateServerButton->sizeHint().width(), 107,
                                       serverRight - checkForUpdateButton->geometry().right() - 4);
    updateServerButton->setGeometry(serverRight + 1 - serverWidth, updateServerButton->y(), serverWidth,
                                    updateServerButton->height());
    // The field's label, with its colon; a language file without it names the printer as the
    // print window does.
    const QString printer = caption("Form3_Printer_Caption");
    printerCaption->setText(printer.isEmpty() ? WindowTitle(caption("Form6_Printer_Caption")) : printer);
    printerSettingsButton->setText(caption("Form1_Setup_Caption"));
    clockCaption->setText(caption("Form3_Time_IN_VQ_Caption"));
    setClockButton->setText(caption("Form3_Set_By_PC_Caption"));
    storedCountCaption->setText(caption("Form3_Number_Of_Meas_Caption"));
    maxCountLabel->setText(caption("Form3_Max_Caption"));
    sendToPcButton->setText(caption("Form3_Send_To_PC_Caption"));
    deleteButton->setText(caption("Form1_Delete_Caption"));
    autoOffCaption->setText(caption("Form3_Auto_Shutdown_Caption"));
    okButton->setText(caption("Form15_OK_Caption"));
    cancelButton->setText(caption("Form15_Cancel_Caption"));
    applyButton->setText(caption("Form15_Apply_Caption"));
    for (QLabel* l : {versionCaption, printerCaption, clockCaption, storedCountCaption, maxCountLabel, autoOffCaption})
        l->adjustSize();

    move(context_.mainWindow->x() + 100, y());
    // While the VQ is read the window says so, its controls on view but disabled; once they
    // are filled the keyboard starts at the first of them.
    const std::initializer_list<QWidget*> controls{checkForUpdateButton, printerSettingsButton, setClockButton,
                                                   sendToPcButton, deleteButton, autoOffCombo, okButton};
    for (QWidget* w : controls) w->setEnabled(false);
    readingLabel->setText(caption("Form3_Reading_Caption"));
    readingLabel->adjustSize();
    readingLabel->show();
    devicePanel->show();
    applyButton->setEnabled(false);
    cancelButton->setEnabled(false);
    linkCheckTimer->start(1000);
    BootLoaderActive = 0;

    ReadDeviceSettings([this] { activated(); });
}

// The VQ has been read: the dialog's controls open.
void SettingsDialog::activated() {
    if (closed_) return;
    readingLabel->hide();
    context_.device.pollingState = kPollingIdle;
    SavedCount = static_cast<uint32_t>(context_.device.storedCount);
    SavedAutoOff = static_cast<uint32_t>(context_.device.autoOffMinutes);
    // OK as well, so that Enter closes the dialog from the start (it stays disabled while a changed
    // switch-off time waits for Apply).
    for (QWidget* w : std::initializer_list<QWidget*>{setClockButton, sendToPcButton, deleteButton, okButton,
                                                      checkForUpdateButton, printerSettingsButton, autoOffCombo})
        w->setEnabled(true);
    followDefault();
    printerSettingsButton->show();
    checkForUpdateButton->setFocus(Qt::OtherFocusReason);
}

void SettingsDialog::ReadDeviceSettings(std::function<void()> then) {
    Ready = 0;
    context_.pauseSupervisor();
    autoOffCombo->setCurrentIndex(-1);
    auto read = std::make_shared<SettingsRead>();
    auto boxes = std::make_shared<UiThreadMessages>(context_.prompts);
    Link& link = link_;
    const bool started = runSequence(
        [&link, read, boxes](SettingsValues& values, std::stop_token stop) {
            *read = vq::ReadDeviceSettings(link, values, *boxes, true, stop);
        },
        [this, read, then = std::move(then)](bool) { settingsRead(*read, then); });
    if (!started) {
        // Another use holds the link: nothing was read, and the dialog goes.
        SettingsRead none;
        none.cancelled = true;
        settingsRead(none, then);
    }
}

void SettingsDialog::settingsRead(const SettingsRead& read, const std::function<void()>& then) {
    if (read.cancelled) {
        // Given up by Escape or the close: the dialog goes, showing no error.
        close();
        if (then) then();
        return;
    }

    if (read.bootLoader) {
        BootLoaderActive = 1;
        if (read.answerSent) {
            linkCheckTimer->stop();
            onCheckForUpdate();
        }
        close();
        Ready = 1;
        context_.resumeSupervisor();
        if (then) then();
        return;
    }
    showReadValues(read);
    if (read.errorCode != SettingsError::None) {
        ErrorCode = read.errorCode;
        if (then) then();
        return;
    }
    Ready = 1;
    if (then) then();
}

void SettingsDialog::showReadValues(const SettingsRead& read) {
    const DeviceValues& device = context_.device;
    if (read.versionRead) versionLabel->setText(QString::fromLatin1(device.version.data(), 4));
    if (read.countRead) {
        storedCountLabel->setText(QString::fromStdString(CountText(device.storedCount)));
        maxCountLabel->setText(QString::fromStdString(MaxCountText()));
        sendToPcButton->setEnabled(device.storedCount != 0);
        deleteButton->setEnabled(device.storedCount != 0);
    }
    if (read.autoOffRead) selectAutoOff();
    if (read.clockRead) clockLabel->setText(QString::fromStdString(ClockText(device.clock)));
    for (QLabel* l : {versionLabel, storedCountLabel, maxCountLabel, clockLabel}) l->adjustSize();
}

// The list item whose text is the switch-off minutes in decimal. A time outside 1 to 9 gets an
// item of its own after them, so the box never stands empty and Apply keeps that time unless
// another is picked.
void SettingsDialog::selectAutoOff() {
    while (autoOffCombo->count() > 9) autoOffCombo->removeItem(9);
    const QString minutes = QString::number(context_.device.autoOffMinutes);
    int index = autoOffCombo->findText(minutes, Qt::MatchExactly);
    if (index < 0) {
        autoOffCombo->addItem(minutes);
        index = autoOffCombo->count() - 1;
    }
    autoOffCombo->setCurrentIndex(index);
    // Wide enough for the longest item, an extra one included.
    autoOffCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    autoOffCombo->resize(std::max(34, autoOffCombo->sizeHint().width()), autoOffCombo->height());
    minutesCaption->move(std::max(256, autoOffCombo->x() + autoOffCombo->width() + 2), minutesCaption->y());
}

void SettingsDialog::onLinkCheckTick() {
    if (BootLoaderActive == 1) return;
    // A tick inside a running sequence of this dialog waits for the next one.
    if (runner_.busy() || checking_) return;
    if (ErrorCode != SettingsError::None) {
        // A window opened from here is still open: the report waits until it has closed.
        if (childWindows_ > 0) return;
        linkCheckTimer->stop();
        ReportCommError(context_, "settings", SettingsErrorText(ErrorCode), ErrorCode);
        close();
        return;
    }
    devicePanel->show();
    // No check while a sequence of this dialog or of a window opened from it uses the link.
    // The session's own check, which counts its failures with the supervisor's; refused while
    // another use holds the link.
    if (Ready == 1 && !context_.gate.sequenceRunning()) {
        auto present = std::make_shared<bool>(true);
        auto back = runner_.handBack([this, present] {
            checking_ = false;
            if (!*present && ErrorCode == SettingsError::None) ErrorCode = SettingsError::LinkLost;
        });
        checking_ = context_.session.checkLink([present, back](bool there) {
            *present = there;
            back();
        });
    }
}

void SettingsDialog::onAutoOffChanged() {
    okButton->setEnabled(false);
    cancelButton->setEnabled(true);
    applyButton->setEnabled(true);
    followDefault();
}

void SettingsDialog::onSetClock() {
    Ready = 0;
    clockLabel->clear();
    clockLabel->repaint();
    auto result = std::make_shared<SettingsError>(SettingsError::None);
    Link& link = link_;
    const bool started = runSequence(
        [&link, result](SettingsValues& values, std::stop_token) { *result = SetClockFromPc(link, values); },
        [this, result](bool ran) {
            if (!ran) {
                Ready = 1;
                return;
            }
            // A VQ that shows another time than the one sent did not take it: its own message,
            // and the dialog stays, with the clock the VQ shows.
            if (*result != SettingsError::None && *result != SettingsError::ClockNotTaken) ErrorCode = *result;
            if (*result == SettingsError::ClockReadBackFailed) return;
            clockLabel->setText(QString::fromStdString(ClockText(context_.device.clock)));
            clockLabel->adjustSize();
            if (*result == SettingsError::ClockNotTaken)
                context_.prompts.show(LookupCaption(context_.captions, "Form3_Clock_Not_Taken_Caption"),
                                      LookupCaption(context_.captions, "Form1_Attention_Caption"), MessageIcon::Error);
            Ready = 1;
        });
    if (!started) Ready = 1;
}

void SettingsDialog::onApply() {
    const uint8_t wasReady = Ready;
    Ready = 0;
    // Apply is enabled only after an item was chosen; without one there is nothing to write.
    if (autoOffCombo->currentIndex() < 0) {
        Ready = wasReady;
        return;
    }
    context_.device.autoOffMinutes = autoOffCombo->currentText().toInt();
    auto result = std::make_shared<SettingsError>(SettingsError::None);
    Link& link = link_;
    // The write, then (after the VQ's settling pause) the time read back.
    auto readBack = [this, wasReady, result, &link] {
        applyButton->setEnabled(false);
        okButton->setEnabled(true);
        followDefault();
        selectAutoOff();
        const bool started = runSequence(
            [&link, result](SettingsValues& values, std::stop_token) {
                link.pause(kApplySettlePauseMs);
                *result = ReadAutoOff(link, values);
            },
            [this, wasReady, result](bool ran) {
                if (!ran) {
                    Ready = wasReady;
                    return;
                }
                if (*result != SettingsError::None) {
                    ErrorCode = *result;
                    return;
                }
                // What the VQ holds now: a VQ that refused the new time shows the one it kept.
                selectAutoOff();
                Ready = wasReady;
            });
        if (!started) Ready = wasReady;
    };
    const bool started = runSequence(
        [&link, result](SettingsValues& values, std::stop_token) { *result = WriteAutoOff(link, values); },
        [this, wasReady, result, readBack](bool ran) {
            if (!ran) {
                Ready = wasReady;
                return;
            }
            if (*result != SettingsError::None) {
                ErrorCode = *result;
                return;
            }
            readBack();
        });
    if (!started) Ready = wasReady;
}

void SettingsDialog::onCancel() {
    Ready = 0;
    auto result = std::make_shared<SettingsError>(SettingsError::None);
    Link& link = link_;
    const int32_t autoOff = static_cast<int32_t>(SavedAutoOff);
    const int32_t count = static_cast<int32_t>(SavedCount);
    const bool started = runSequence(
        [&link, result, autoOff, count](SettingsValues& values, std::stop_token) {
            *result = RestoreSettings(link, values, autoOff, count);
        },
        [this, result](bool ran) {
            if (!ran) {
                Ready = 1;
                return;
            }
            if (*result != SettingsError::None) {
                ErrorCode = *result;
                return;
            }
            ReadDeviceSettings([this] {
                okButton->setEnabled(true);
                cancelButton->setEnabled(false);
                applyButton->setEnabled(false);
                followDefault();
                if (ErrorCode == SettingsError::None && !closed_) Ready = 1;
            });
        });
    if (!started) Ready = 1;
}

void SettingsDialog::onOk() { close(); }

void SettingsDialog::onSendToPc() { runChildWindow(openDownloadWindow); }

void SettingsDialog::onDelete() {
    const uint8_t wasReady = Ready;
    Ready = 0;
    const bool started = context_.deleteMemory(runner_, link_, [this, wasReady](int) {
        Ready = wasReady;
        storedCountLabel->setText(QString::fromStdString(CountText(context_.device.storedCount)));
        storedCountLabel->adjustSize();
        if (context_.device.storedCount == 0) {
            sendToPcButton->setEnabled(false);
            deleteButton->setEnabled(false);
            cancelButton->setEnabled(true);
        }
    });
    if (!started) Ready = wasReady;
}

void SettingsDialog::onCheckForUpdate() {
    runChildWindow([this] { openUpdateDialog(BootLoaderActive == 1); });
    if (context_.device.ProgrammingResult != 0) close();
}

void SettingsDialog::onUpdateServer() { runChildWindow(openServerWindow); }

void SettingsDialog::onPrinterSettings() {
    QCursor* before = QApplication::overrideCursor();
    ReadPrinterAddress([this, before] {
        // The window would only show an address that was not read; the timer reports error 15.
        if (ErrorCode == SettingsError::PrinterFailed) return;
        runChildWindow(openPrinterWindow);
        while (QApplication::overrideCursor() != nullptr && QApplication::overrideCursor() != before)
            QApplication::restoreOverrideCursor();
    });
}

void SettingsDialog::ReadPrinterAddress(std::function<void()> then) {
    const uint8_t wasReady = Ready;
    Ready = 0;
    auto result = std::make_shared<SettingsError>(SettingsError::None);
    Link& link = link_;
    const bool started = runSequence(
        [&link, result](SettingsValues& values, std::stop_token) { *result = vq::ReadPrinterAddress(link, values); },
        [this, wasReady, result, then = std::move(then)](bool ran) {
            if (!ran) {
                Ready = wasReady;
                return;
            }
            if (*result != SettingsError::None) ErrorCode = *result;
            else Ready = wasReady;
            if (then) then();
        });
    if (!started) Ready = wasReady;
}

void SettingsDialog::keyPressEvent(QKeyEvent* event) {
    // Escape runs Cancel, enabled or not, and leaves the dialog open; while a sequence runs it
    // stops that sequence instead.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (runner_.busy()) runner_.requestStop();
        else onCancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SettingsDialog::closeEvent(QCloseEvent* event) {
    // Not while a window opened from here is up (the main window's close comes again once it has
    // gone), nor while a sequence runs: it is told to stop, and the dialog is closed after it.
    if (childWindows_ > 0 || !runner_.closeWhenIdle()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void SettingsDialog::done(int result) {
    if (!closed_) {
        closed_ = true;
        onClosed();
    }
    QDialog::done(result);
}

void SettingsDialog::onClosed() {
    linkCheckTimer->stop();
    context_.device.pollingState = kPollingIdle;
    context_.resumeSupervisor();
}

}  // namespace vq
