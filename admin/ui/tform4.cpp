// The update dialog: captions, the listing and the download over FTP (off the window thread, so
// the dialog repaints), the question, and the programming window.
#include "admin/ui/tform4.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "admin/ui/tform13.h"
#include "admin/update_engine.h"
#include "ui_common/link_sequence.h"
#include "app/tform1.h"

namespace vq {

TForm4::TForm4(TForm1& form1, bool bootLoaderActive, QWidget* parent)
    : QDialog(parent), form1_(form1), bootLoaderActive_(bootLoaderActive),
      programmingAnchor_(form1.pos() + QPoint(100, 200)) {
    setFont(QFont("Tahoma", 8));
    setFixedSize(469, 135);
    setWindowTitle(QString::fromUtf8("Sprawdź uaktualnienie"));

    Label1 = new QLabel(QString::fromUtf8("Obecna wersja:"), this);
    Label1->move(82, 16);
    Label3 = new QLabel(this);
    Label3->move(176, 16);
    Panel1 = new QWidget(this);
    Panel1->setGeometry(56, 35, 345, 38);
    Label2 = new QLabel(QString::fromUtf8("Dostępna wersja:"), Panel1);
    Label2->move(17, 12);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setGeometry(108, 8, 54, 21);
    Button1 = new QPushButton(QString::fromUtf8("Pobierz i zainstaluj"), Panel1);
    Button1->setGeometry(168, 7, 169, 25);
    Button2 = new QPushButton(QString::fromUtf8("Anuluj"), this);
    Button2->setGeometry(288, 94, 105, 25);
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);

    connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm4::Button2Click);
}

void TForm4::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!activated_) {
        activated_ = true;
        // Once the dialog is on screen: the listing may take a while and the dialog repaints meanwhile.
        QTimer::singleShot(0, this, &TForm4::FormActivate);
    }
}

std::u16string TForm4::text(const char* key) const { return LookupCaption(form1_.captions, std::string_view(key)); }

void TForm4::message(const std::u16string& shown) {
    form1_.prompts().show(shown, text("Form1_Attention_Caption"), MessageIcon::None);
}

std::string TForm4::selectedEntry() const {
    const int index = ComboBox1->currentIndex();
    return index < 0 ? std::string() : ComboBox1->itemText(index).toStdString();
}

void TForm4::FormActivate() {
    setWindowTitle(ToQString(text("Form3_Check_Update_Caption")));
    Label1->setText(ToQString(text("Form4_Current_Version_Caption")));
    Label2->setText(ToQString(text("Form4_Available_Version_Caption")));
    Button1->setText(ToQString(text("Form4_Download_Install_Caption")));
    Button2->setText(ToQString(text("Form8_Cancel_Caption")));
    // A substitute for Tahoma may be wider: let the captions show whole.
    for (QLabel* label : {Label1, Label2, Label3}) label->adjustSize();
    Label3->move(std::max(176, Label1->x() + Label1->width() + 6), 16);
    // "Dostępna wersja:" ends before the list, growing to the left.
    Label2->move(std::max(0, std::min(17, ComboBox1->x() - 5 - Label2->width())), 12);
    Button1->setEnabled(false);
    Label3->setText(QString::fromStdString(form1_.device.version));
    Label3->adjustSize();
    if (ListUpdates()) Button1->setEnabled(true);
}

bool TForm4::ListUpdates() {
    const bool supervisorRan = form1_.Timer1->isActive();
    // The reachability check of the original platform has no counterpart: a server that cannot be
    // reached is reported by the connection itself.
    selectedFileName_.clear();
    form1_.Timer1->stop();

    const UpdateLogin login = LoginFromSettings(form1_.updateServerSettings());
    std::vector<std::string> versions;
    UpdateResult result;
    busy_ = true;
    RunLinkSequence(form1_.supervisor(), [&] { result = vq::ListUpdates(login, versions); });
    busy_ = false;
    if (result.status != UpdateStatus::Ok) {
        message(UpdateMessage(form1_.captions, result));
    } else {
        ComboBox1->clear();
        for (const std::string& version : versions) ComboBox1->addItem(QString::fromStdString(version));
        ComboBox1->setCurrentIndex(0);
    }

    if (supervisorRan) form1_.Timer1->start();
    selectedFileName_ = selectedEntry() + kFirmwareExtension;
    return ComboBox1->currentIndex() >= 0;
}

void TForm4::Button1Click() {
    if (busy_) return;
    busy_ = true;
    Button1->setEnabled(false);
    form1_.device.ProgrammingResult = 0;
    bool install = false;
    selectedFileName_.clear();
    const bool supervisorRan = form1_.Timer1->isActive();
    form1_.Timer1->stop();

    const UpdateLogin login = LoginFromSettings(form1_.updateServerSettings());
    const std::string remoteName = selectedEntry() + kFirmwareExtension;
    UpdateResult result;
    std::string localName;
    RunLinkSequence(form1_.supervisor(), [&] { result = DownloadUpdate(login, remoteName, ".", localName); });
    selectedFileName_ = localName;
    if (result.status != UpdateStatus::Ok) {
        message(UpdateMessage(form1_.captions, result));
    } else if (form1_.prompts().askYesNo(text("Form4_File_Downloaded_Program_Caption"), text("Form1_Attention_Caption"),
                                         MessageIcon::Question)) {
        form1_.device.FirmwareFileName = selectedFileName_;
        install = true;
    }

    if (install) {
        TForm13 programming(form1_, bootLoaderActive_, this);
        programming.move(programmingAnchor_ + QPoint(500, 320));
        programming.exec();
    }
    busy_ = false;
    accept();
    if (supervisorRan) form1_.Timer1->start();
}

void TForm4::Button2Click() { reject(); }

void TForm4::reject() {
    if (!busy_) QDialog::reject();
}

}  // namespace vq
