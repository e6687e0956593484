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

UpdateDialog::UpdateDialog(const AdminContext& context, bool bootLoaderActive, QWidget* parent)
    : QDialog(parent), context_(context), bootLoaderActive_(bootLoaderActive),
      programmingAnchor_(context.mainWindow->pos() + QPoint(100, 200)) {
    setFont(QFont("Tahoma", 8));
    setFixedSize(469, 135);
    setWindowTitle(QString::fromUtf8("Sprawdź uaktualnienie"));

    Label1 = PlainLabel(this, QString::fromUtf8("Obecna wersja:"));
    Label1->move(82, 16);
    Label3 = PlainLabel(this);
    Label3->move(176, 16);
    Panel1 = new QWidget(this);
    Panel1->setGeometry(56, 35, 345, 38);
    Label2 = PlainLabel(Panel1, QString::fromUtf8("Dostępna wersja:"));
    Label2->move(17, 12);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setGeometry(108, 8, 54, 21);
    Label2->setBuddy(ComboBox1);  // its name for a screen reader
    Button1 = new QPushButton(QString::fromUtf8("Pobierz i zainstaluj"), Panel1);
    Button1->setGeometry(168, 7, 169, 25);
    Button2 = new QPushButton(QString::fromUtf8("Anuluj"), this);
    Button2->setGeometry(288, 94, 105, 25);
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);
    // Enter downloads (its questions, No by default, still come before any programming); Escape
    // is Cancel.
    MakeModalWindow(*this, Button1);
    Label4 = new QLabel(this);
    Label4->move(64, 80);
    Label4->hide();
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(64, 98, 208, 17);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();

    connect(Button1, &QPushButton::clicked, this, &UpdateDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &UpdateDialog::Button2Click);
    // Typing over the selected entry makes the text the version asked for: the selection goes,
    // the text stays.
    connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& typed) {
        const int index = ComboBox1->currentIndex();
        if (index < 0 || ComboBox1->itemText(index) == typed) return;
        const int cursor = ComboBox1->lineEdit()->cursorPosition();
        const QSignalBlocker block(ComboBox1);
        ComboBox1->setCurrentIndex(-1);
        ComboBox1->setEditText(typed);
        ComboBox1->lineEdit()->setCursorPosition(cursor);
    });
}

void UpdateDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Once the dialog is on screen: the listing may take a while and the dialog repaints meanwhile.
    firstShow_.runAfterShown(*this, [this] { FormActivate(); });
}

std::u16string UpdateDialog::text(const char* key) const { return LookupCaption(context_.captions, std::string_view(key)); }

void UpdateDialog::message(const std::u16string& shown) {
    context_.prompts.show(shown, text("Form1_Attention_Caption"), MessageIcon::None);
}

std::string UpdateDialog::shownVersion() const { return ComboBox1->currentText().trimmed().toStdString(); }

void UpdateDialog::runTransfer(const std::function<void(std::stop_token)>& transfer) {
    stop_ = std::stop_source();
    busy_ = true;
    transferring_ = true;
    ComboBox1->setEnabled(false);
    RunCancellableSequence(context_.gate, stop_, transfer);
    transferring_ = false;
    busy_ = false;
    ComboBox1->setEnabled(true);
}

void UpdateDialog::showProgress(long received, long total) {
    Label4->setText(ToQString(WithArguments(text("Form4_Received_Caption"),
                                            {std::to_string(received), total >= 0 ? std::to_string(total) : "?"})));
    Label4->adjustSize();
    ProgressBar1->setRange(0, total > 0 ? static_cast<int>(total) : 0);
    if (total > 0) ProgressBar1->setValue(static_cast<int>(std::min(received, total)));
}

void UpdateDialog::FormActivate() {
    setWindowTitle(ToQString(text("Form3_Check_Update_Caption")));
    Label1->setText(ToQString(text("Form4_Current_Version_Caption")));
    Label2->setText(ToQString(text("Form4_Available_Version_Caption")));
    Button1->setText(ToQString(text("Form4_Download_Install_Caption")));
    Button2->setText(ToQString(text("Form8_Cancel_Caption")));
    // The list's field is named by the list's label, as the list is.
    ComboBox1->lineEdit()->setAccessibleName(Label2->text());
    // A substitute for Tahoma may be wider: let the captions show whole.
    for (QLabel* label : {Label1, Label2, Label3}) label->adjustSize();
    Label3->move(std::max(176, Label1->x() + Label1->width() + 6), 16);
    // "Dostępna wersja:" ends before the list, growing to the left.
    Label2->move(std::max(0, std::min(17, ComboBox1->x() - 5 - Label2->width())), 12);
    Button1->setEnabled(false);
    Label3->setText(QString::fromStdString(context_.device.version));
    Label3->adjustSize();
    if (ListUpdates()) Button1->setEnabled(true);
}

bool UpdateDialog::ListUpdates() {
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
        result = vq::ListUpdates(login, versions, control);
    });
    if (result.status == UpdateStatus::Cancelled) {
        if (supervisorRan) context_.resumeSupervisor();
        QDialog::reject();
        return false;
    }
    if (result.status != UpdateStatus::Ok) {
        context_.link.log("!ERROR! | update listing: %s\n", UpdateResultText(result).c_str());
        message(UpdateMessage(context_.captions, result));
    } else {
        // Newest first; the VQ's own version marked.
        ComboBox1->clear();
        for (const std::string& version : versions) {
            ComboBox1->addItem(QString::fromStdString(version));
            if (version == context_.device.version) {
                const int index = ComboBox1->count() - 1;
                ComboBox1->setItemData(index, true, kOwnVersionRole);
                ComboBox1->setItemData(index, ToQString(text("Form4_Own_Version_Caption")), Qt::ToolTipRole);
            }
        }
        ComboBox1->setItemDelegate(new VersionDelegate(ToQString(text("Form4_Own_Version_Caption")), ComboBox1));
        ComboBox1->view()->setMinimumWidth(ComboBox1->view()->sizeHintForColumn(0) +
                                           ComboBox1->fontMetrics().horizontalAdvance(
                                               ToQString(text("Form4_Own_Version_Caption"))) + 40);
        ComboBox1->setCurrentIndex(0);
    }

    if (supervisorRan) context_.resumeSupervisor();
    selectedFileName_ = shownVersion() + kFirmwareExtension;
    return ComboBox1->currentIndex() >= 0;
}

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

void UpdateDialog::Button1Click() {
    if (busy_) return;
    busy_ = true;
    Button1->setEnabled(false);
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
    Label4->show();
    ProgressBar1->show();
    runTransfer([&](std::stop_token stop) {
        if (!key) {
            result.status = UpdateStatus::Damaged;
            return;
        }
        TransferControl control;
        control.stop = stop;
        control.progress = [this](long received, long total) {
            QMetaObject::invokeMethod(this, [this, received, total] { showProgress(received, total); },
                                      Qt::QueuedConnection);
        };
        result = DownloadUpdate(login, remoteName, ".", localName, *key, control);
    });
    busy_ = true;
    selectedFileName_ = localName;
    if (result.status == UpdateStatus::Ok) {
        if (confirmProgramming(version)) {
            context_.device.FirmwareFileName = selectedFileName_;
            install = true;
        }
    } else if (result.status != UpdateStatus::Cancelled) {
        context_.link.log("!ERROR! | update download: %s\n", UpdateResultText(result).c_str());
        message(UpdateMessage(context_.captions, result));
    }

    if (install) {
        ProgrammingWindow programming(context_, bootLoaderActive_, this);
        programming.move(programmingAnchor_ + QPoint(500, 320));
        programming.exec();
    }
    busy_ = false;
    accept();
    if (supervisorRan) context_.resumeSupervisor();
}

void UpdateDialog::Button2Click() { reject(); }

void UpdateDialog::reject() {
    if (transferring_) {
        stop_.request_stop();
        return;
    }
    if (!busy_) QDialog::reject();
}

}  // namespace vq
