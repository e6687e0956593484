// The update dialog: captions, the listing and the download over FTP (off the window thread, so
// the dialog repaints), the question, and the programming window.
#include "admin/ui/update_dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "admin/ui/programming_window.h"
#include "admin/update_engine.h"
#include "ui_common/link_sequence.h"
#include "ui_common/modal_window.h"
#include "ui_common/plain_label.h"

namespace vq {

namespace {

// The list's entries as the popup shows them: the VQ's own version in bold, with a note.
class VersionDelegate : public QStyledItemDelegate {
public:
    VersionDelegate(QString note, QObject* parent) : QStyledItemDelegate(parent), note_(std::move(note)) {}

protected:
    // The base class fills in the entry's text and font first, and the note is then added to that
    // copy for drawing. The item itself keeps the bare version, so an entry "4.8" is drawn as "4.8
    // (note)" while shownVersion() still yields "4.8", which the file name to download is built
    // from.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(UpdateDialog::kOwnVersionRole).toBool()) {
            option->text += QStringLiteral("  (") + note_ + u')';
            option->font.setBold(true);
        }
    }

private:
    QString note_;
};

}  // namespace

// Builds the widgets with fixed positions and starting texts; onActivate() replaces the texts with
// those of the caption table once the dialog is shown. No transfer starts here. The main window
// must exist, because its position gives the default anchor: with the window at (10, 20) the
// anchor is (110, 220), unless setProgrammingAnchor() changes it.
UpdateDialog::UpdateDialog(const AdminContext& context, bool bootLoaderActive, QWidget* parent)
    : QDialog(parent), context_(context), bootLoaderActive_(bootLoaderActive),
      programmingAnchor_(context.mainWindow->pos() + QPoint(100, 200)) {
    setFont(QFont("Tahoma", 8));
    setFixedSize(469, 135);
    setWindowTitle(QString::fromUtf8("Sprawdź uaktualnienie"));

    currentVersionCaption = PlainLabel(this, QString::fromUtf8("Obecna wersja:"));
    currentVersionCaption->move(82, 16);
    currentVersionLabel = PlainLabel(this);
    currentVersionLabel->move(176, 16);
    availableVersionPanel = new QWidget(this);
    availableVersionPanel->setGeometry(56, 35, 345, 38);
    availableVersionCaption = PlainLabel(availableVersionPanel, QString::fromUtf8("Dostępna wersja:"));
    availableVersionCaption->move(17, 12);
    versionCombo = new QComboBox(availableVersionPanel);
    versionCombo->setEditable(true);
    // Enter in the field must not add the typed text as a new entry: the list holds only what the
    // server offered.
    versionCombo->setInsertPolicy(QComboBox::NoInsert);
    versionCombo->setGeometry(108, 8, 54, 21);
    availableVersionCaption->setBuddy(versionCombo);  // its name for a screen reader
    downloadInstallButton = new QPushButton(QString::fromUtf8("Pobierz i zainstaluj"), availableVersionPanel);
    downloadInstallButton->setGeometry(168, 7, 169, 25);
    cancelButton = new QPushButton(QString::fromUtf8("Anuluj"), this);
    cancelButton->setGeometry(288, 94, 105, 25);
    // Enter downloads (its questions, No by default, still come before any programming); Escape
    // is Cancel.
    MakeModalWindow(*this, downloadInstallButton);
    receivedLabel = new QLabel(this);
    receivedLabel->move(64, 80);
    receivedLabel->hide();
    progressBar = new QProgressBar(this);
    progressBar->setGeometry(64, 98, 208, 17);
    progressBar->setTextVisible(false);
    progressBar->hide();

    connect(downloadInstallButton, &QPushButton::clicked, this, &UpdateDialog::onDownloadInstall);
    connect(cancelButton, &QPushButton::clicked, this, &UpdateDialog::onCancel);
    // Typing over the selected entry makes the text the version asked for: the selection goes,
    // the text stays.
    connect(versionCombo->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& typed) {
        // The position is taken before the text is set again, because setting it moves the cursor
        // to the end. Without a selection, or with the text equal to the entry, there is nothing
        // to undo.
        const int index = versionCombo->currentIndex();
        if (index < 0 || versionCombo->itemText(index) == typed) return;
        const int cursor = versionCombo->lineEdit()->cursorPosition();
        // Dropping the selection also empties the field, so the typed text is put back after it.
        // With "4.8" selected and a 1 typed at its end, the index becomes -1 and the field shows
        // "4.81". The combo box's own signals are held back meanwhile, and textEdited comes only
        // from the user's typing, so this handler does not call itself.
        const QSignalBlocker block(versionCombo);
        versionCombo->setCurrentIndex(-1);
        versionCombo->setEditText(typed);
        versionCombo->lineEdit()->setCursorPosition(cursor);
    });
}

void UpdateDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Once the dialog is on screen: the listing may take a while and the dialog repaints meanwhile.
    firstShow_.runAfterShown(*this, [this] { onActivate(); });
}

std::u16string UpdateDialog::text(const char* key) const { return LookupCaption(context_.captions, std::string_view(key)); }

void UpdateDialog::message(const std::u16string& shown) {
    context_.prompts.show(shown, text("Form1_Attention_Caption"), MessageIcon::None);
}

// For an editable combo box the current text is the field's text, whether picked or typed. Blanks
// around it are cut, since they would otherwise end up in the remote file name.
std::string UpdateDialog::shownVersion() const { return versionCombo->currentText().trimmed().toStdString(); }

// The transfers passed in write to their caller's local variables by reference, and the caller
// reads these right afterwards, so this method must return only when the transfer has ended. It
// leaves busy_ false: a caller with more work to protect has to set it again.
void UpdateDialog::runTransfer(const std::function<void(std::stop_token)>& transfer) {
    // A stop source that has been asked to stop stays so; a new one for each run keeps an earlier
    // cancel from ending the next transfer at once.
    stop_ = std::stop_source();
    busy_ = true;
    transferring_ = true;
    // The version must not change while a transfer for it is running.
    versionCombo->setEnabled(false);
    RunCancellableSequence(context_.gate, stop_, transfer);
    transferring_ = false;
    busy_ = false;
    versionCombo->setEnabled(true);
}

// A negative total means that the size is not known: the label shows "?" and the range 0 to 0
// turns the bar into a busy indicator. With 500 of 2000 received the range is 0 to 2000 and the
// value 500. The value is held at the total, as a progress bar ignores values outside its range.
void UpdateDialog::showProgress(long received, long total) {
    receivedLabel->setText(ToQString(WithArguments(text("Form4_Received_Caption"),
                                            {std::to_string(received), total >= 0 ? std::to_string(total) : "?"})));
    receivedLabel->adjustSize();
    progressBar->setRange(0, total > 0 ? static_cast<int>(total) : 0);
    if (total > 0) progressBar->setValue(static_cast<int>(std::min(received, total)));
}

// Sets the captions first, then moves the labels to suit their new widths, and only then starts
// the listing, so that the dialog is complete while it waits for the server.
void UpdateDialog::onActivate() {
    setWindowTitle(WindowTitle(ToQString(text("Form3_Check_Update_Caption"))));
    currentVersionCaption->setText(ToQString(text("Form4_Current_Version_Caption")));
    availableVersionCaption->setText(ToQString(text("Form4_Available_Version_Caption")));
    downloadInstallButton->setText(ToQString(text("Form4_Download_Install_Caption")));
    cancelButton->setText(ToQString(text("Form8_Cancel_Caption")));
    // The list's field is named by the list's label, as the list is.
    versionCombo->lineEdit()->setAccessibleName(availableVersionCaption->text());
    // A substitute for Tahoma may be wider: let the captions show whole.
    for (QLabel* label : {currentVersionCaption, availableVersionCaption, currentVersionLabel}) label->adjustSize();
    // The version stands at 176, or 6 pixels after a caption that reaches further. A caption at 82
    // that is 80 wide gives 168, so 176 stays; one that is 90 wide gives 178.
    currentVersionLabel->move(std::max(176, currentVersionCaption->x() + currentVersionCaption->width() + 6), 16);
    // "Dostępna wersja:" ends before the list, growing to the left.
    availableVersionCaption->move(
        std::max(0, std::min(17, versionCombo->x() - 5 - availableVersionCaption->width())), 12);
    // The button stays off during the listing, and afterwards too if the listing brought no
    // version to select.
    downloadInstallButton->setEnabled(false);
    currentVersionLabel->setText(QString::fromStdString(context_.device.version));
    currentVersionLabel->adjustSize();
    if (ListUpdates()) {
        downloadInstallButton->setEnabled(true);
        // The list takes the keyboard: a version is picked there, and Enter there downloads it
        // (Enter on Cancel cancels).
        versionCombo->setFocus(Qt::OtherFocusReason);
    }
}

// Fills the list and returns true only if an entry is selected at the end. False covers a
// cancelled listing, which has already closed the dialog, as well as an empty list.
bool UpdateDialog::ListUpdates() {
    // Read before the pause, so that a supervisor that was not running beforehand is not started
    // by the resume further down.
    const bool supervisorRan = context_.supervisorRunning();
    // The reachability check of the original platform has no counterpart: a server that cannot be
    // reached is reported by the connection itself.
    selectedFileName_.clear();
    context_.pauseSupervisor();

    const UpdateLogin login = LoginFromSettings(context_.updateServerSettings());
    std::vector<std::string> versions;
    UpdateResult result;
    runTransfer([&](std::stop_token stop) {
        TransferControl control;
        control.stop = stop;
        // The namespace is needed: inside this class the plain name would find the method itself.
        result = vq::ListUpdates(login, versions, control);
    });
    // reject() has only asked the transfer to stop. The closing it put off happens here, now that
    // the transfer has ended.
    if (result.status == UpdateStatus::Cancelled) {
        if (supervisorRan) context_.resumeSupervisor();
        QDialog::reject();
        return false;
    }
    if (result.status != UpdateStatus::Ok) {
        // A server that cannot be reached is named, with why.
        context_.link.log("!ERROR! | update listing: %s\n", UpdateResultText(result, login.server).c_str());
        message(UpdateMessage(context_.captions, result, login.server));
    } else {
        // Newest first; the VQ's own version marked.
        versionCombo->clear();
        for (const std::string& version : versions) {
            versionCombo->addItem(QString::fromStdString(version));
            if (version == context_.device.version) {
                const int index = versionCombo->count() - 1;
                versionCombo->setItemData(index, true, kOwnVersionRole);
                versionCombo->setItemData(index, ToQString(text("Form4_Own_Version_Caption")), Qt::ToolTipRole);
            }
        }
        versionCombo->setItemDelegate(new VersionDelegate(ToQString(text("Form4_Own_Version_Caption")), versionCombo));
        // The field is only 54 pixels wide, too narrow for the popup with the note. An entry hint
        // of 60 and a note 70 wide give 60 + 70 + 40 = 170 pixels.
        versionCombo->view()->setMinimumWidth(versionCombo->view()->sizeHintForColumn(0) +
                                              versionCombo->fontMetrics().horizontalAdvance(
                                                  ToQString(text("Form4_Own_Version_Caption"))) + 40);
        // The versions arrive sorted, so the first is the newest. On an empty list the index
        // remains -1, and the method returns false.
        versionCombo->setCurrentIndex(0);
    }

    if (supervisorRan) context_.resumeSupervisor();
    selectedFileName_ = shownVersion() + kFirmwareExtension;
    return versionCombo->currentIndex() >= 0;
}

// Any No ends the sequence before the power notice, which is shown only once programming is
// certain to follow. With "4.9" on the device, "4.10" needs one consent, while "4.9" or "4.8"
// needs two, because CompareVersions() then returns 0 or -1.
bool UpdateDialog::confirmProgramming(const std::string& version) {
    const std::u16string title = text("Form1_Attention_Caption");
    if (!context_.prompts.askYesNo(WithArguments(text("Form4_File_Downloaded_Program_Version_Caption"), {version}), title,
                                   MessageIcon::Question))
        return false;
    // The same or an older version: once more.
    if (CompareVersions(version, context_.device.version) <= 0 &&
        !context_.prompts.askYesNo(WithArguments(text("Form4_Not_Newer_Qu_Caption"), {version, context_.device.version}),
                                   title, MessageIcon::Question))
        return false;
    context_.prompts.show(text("Form4_Keep_Powered_Caption"), title, MessageIcon::Warning);
    return true;
}

// Runs the whole sequence: download, questions, programming, close. Events are still handled while
// the transfer runs, so busy_ turns away a second call made meanwhile.
void UpdateDialog::onDownloadInstall() {
    if (busy_) return;
    busy_ = true;
    downloadInstallButton->setEnabled(false);
    // Reset before anything can fail, so that a cancelled or failed attempt does not leave the
    // result of an earlier programming behind.
    context_.device.ProgrammingResult = 0;
    bool install = false;
    selectedFileName_.clear();
    const bool supervisorRan = context_.supervisorRunning();
    context_.pauseSupervisor();

    const UpdateLogin login = LoginFromSettings(context_.updateServerSettings());
    // The version asked for is the one the field shows, typed or picked.
    const std::string version = shownVersion();
    const std::string remoteName = version + kFirmwareExtension;
    const std::optional<ContainerKey> key = ReadContainerKey(kContainerKeyFile);
    UpdateResult result;
    std::string localName;
    showProgress(0, -1);
    receivedLabel->show();
    progressBar->show();
    runTransfer([&](std::stop_token stop) {
        // Without the key the downloaded container could not be checked, so the server is not
        // contacted at all. The result takes the same route as a damaged file.
        if (!key) {
            result.status = UpdateStatus::Damaged;
            return;
        }
        TransferControl control;
        control.stop = stop;
        // The progress arrives on the transfer's thread, but widgets may be touched only on the
        // window's thread, so each report is queued there. The dialog is the receiver, so reports
        // still waiting when it is destroyed are dropped.
        control.progress = [this](long received, long total) {
            QMetaObject::invokeMethod(this, [this, received, total] { showProgress(received, total); },
                                      Qt::QueuedConnection);
        };
        result = DownloadUpdate(login, remoteName, ".", localName, *key, control);
    });
    // runTransfer() has cleared the flag. It is set again so that Escape, the title bar and Cancel
    // are ignored during the questions and the programming.
    busy_ = true;
    // The name may be set even after a failure, since DownloadUpdate() fills it as soon as the
    // server has the file. Only the status tells whether the file is there. The device gets the
    // name only after an Ok result and consent.
    selectedFileName_ = localName;
    if (result.status == UpdateStatus::Ok) {
        if (confirmProgramming(version)) {
            context_.device.FirmwareFileName = selectedFileName_;
            install = true;
        }
    } else if (result.status != UpdateStatus::Cancelled) {
        context_.link.log("!ERROR! | update download: %s\n", UpdateResultText(result, login.server).c_str());
        message(UpdateMessage(context_.captions, result, login.server));
    }

    if (install) {
        ProgrammingWindow programming(context_, bootLoaderActive_, this);
        // With the anchor at (110, 220) the window opens at (610, 540).
        programming.move(programmingAnchor_ + QPoint(500, 320));
        programming.exec();
    }
    busy_ = false;
    // Cancelled and failed downloads and declined questions end here too, so an accepted dialog
    // does not mean that anything was programmed.
    accept();
    // Resumed last, so that the supervisor stays paused through the programming as well as the
    // download.
    if (supervisorRan) context_.resumeSupervisor();
}

void UpdateDialog::onCancel() { reject(); }

// Three states: during a transfer the request only stops it, and the method that started the
// transfer closes the dialog later; during the questions or the programming it is ignored;
// otherwise the dialog closes at once.
void UpdateDialog::reject() {
    if (transferring_) {
        stop_.request_stop();
        return;
    }
    if (!busy_) QDialog::reject();
}

}  // namespace vq
