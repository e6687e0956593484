// The printer address window.
#include "admin/ui/printer_address_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <algorithm>

#include "admin/device_settings.h"
#include "admin/ui/settings_dialog.h"
#include "ui_common/link_sequence.h"

#include "ui_common/plain_label.h"
#include "ui_common/ui_wait.h"
#include "ui_common/modal_window.h"

namespace vq {

namespace {

constexpr int kAddressFormLength = 17;  // "00:1A:7D:DA:71:13"

QFont Tahoma(int points) { return QFont(QStringLiteral("Tahoma"), points); }

}  // namespace

PrinterAddressDialog::PrinterAddressDialog(SettingsDialog& settings, QWidget* parent) : QDialog(parent), settings_(settings) {
    setObjectName(QStringLiteral("PrinterAddressDialog"));
    setFont(Tahoma(8));
    setFixedSize(537, 147);
    setWindowTitle(QStringLiteral("Ustawienia drukarki"));

    auto rightLabel = [this](int y, const char* text) {
        auto* l = PlainLabel(this, QString::fromUtf8(text));
        l->setGeometry(41, y, 177, l->sizeHint().height());
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    currentAddressCaption = rightLabel(31, "Obecny adres MAC drukarki:");
    currentAddressLabel = PlainLabel(this);
    currentAddressLabel->setFont(Tahoma(10));
    currentAddressLabel->move(224, 29);
    newAddressCaption = rightLabel(74, "Nowy  adres MAC drukarki:");
    newAddressEdit = new QLineEdit(this);
    newAddressEdit->setFont(Tahoma(10));
    // Hexadecimal digits, with the colons of the usual form if the technician writes them;
    // letters turned to upper case. Wide enough for the longer form in any font.
    newAddressEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9A-Fa-f:]{0,%1}").arg(kAddressFormLength)), newAddressEdit));
    newAddressEdit->setMaxLength(kAddressFormLength);
    const int wide = QFontMetrics(newAddressEdit->font()).horizontalAdvance(QStringLiteral("00:00:00:00:00:00")) + 20;
    newAddressEdit->setGeometry(224, 69, std::max(97, wide), 24);
    newAddressCaption->setBuddy(newAddressEdit);  // its name for a screen reader
    newAddressEdit->setText(QStringLiteral("000000000000"));
    connect(newAddressEdit, &QLineEdit::textChanged, this, [this](const QString& typed) {
        const QString upper = typed.toUpper();
        if (upper == typed) return;
        const int cursor = newAddressEdit->cursorPosition();
        newAddressEdit->setText(upper);
        newAddressEdit->setCursorPosition(cursor);
    });
    auto button = [this](int x, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setGeometry(x, 114, 75, 25);
        return b;
    };
    setButton = button(224, "Ustaw");
    cancelButton = button(384, "Anuluj");
    connect(setButton, &QPushButton::clicked, this, &PrinterAddressDialog::onSet);
    connect(cancelButton, &QPushButton::clicked, this, &PrinterAddressDialog::onCancel);
    MakeModalWindow(*this, setButton);  // "Set"
    showCurrentAddress();
}

void PrinterAddressDialog::showCurrentAddress() {
    currentAddressLabel->setText(QString::fromStdString(settings_.context().device.printerAddress));
    currentAddressLabel->adjustSize();
}

void PrinterAddressDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    firstShow_.run([this] { onActivate(); });
}

void PrinterAddressDialog::onActivate() {
    const CaptionTable& captions = settings_.context().captions;
    auto caption = [&](const char* key) { return ToQString(LookupCaption(captions, key)); };
    setWindowTitle(caption("Form12_Printer_Settings_Caption"));
    currentAddressCaption->setText(caption("Form12_Current_Mac_Info_Caption"));
    newAddressCaption->setText(caption("Form12_New_Mac_Address_Caption"));
    setButton->setText(caption("Form12_Set_Caption"));
    cancelButton->setText(caption("Form8_Cancel_Caption"));
}

void PrinterAddressDialog::onCancel() { close(); }

void PrinterAddressDialog::onSet() {
    const AdminContext& context = settings_.context();
    const std::u16string title = LookupCaption(context.captions, "Form1_Attention_Caption");
    // Anything but a whole address (12 hexadecimal digits, or the form with colons): nothing happens.
    const std::string address = PrinterAddressFromText(newAddressEdit->text().toStdString());
    if (address.empty()) return;
    if (!context.prompts.askYesNo(LookupCaption(context.captions, "Form12_Set_New_Address_Qu_Caption"), title,
                                  MessageIcon::Question))
        return;

    // The write, then the address read back by the settings dialog, each on the session's worker.
    auto result = std::make_shared<int>(0);
    Link& link = settings_.link();
    settings_.runner().start([&link, result, address](std::stop_token) { *result = WritePrinterAddress(link, address); },
                             [this, result, address, title](bool) {
        const AdminContext& context = settings_.context();
        if (*result < 0) {
            context.prompts.show(LookupCaption(context.captions, "Form12_Address_Not_Sent_Caption"), title,
                                 MessageIcon::Error);
            return;
        }
        setButton->setEnabled(false);
        cancelButton->setEnabled(false);
        setButton->repaint();
        cancelButton->repaint();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const SettingsError errorBefore = settings_.ErrorCode;
        settings_.ReadPrinterAddress([this, address, title, errorBefore] { addressReadBack(address, title, errorBefore); });
    });
}

void PrinterAddressDialog::addressReadBack(const std::string& address, const std::u16string& title,
                                           SettingsError errorBefore) {
    const AdminContext& context = settings_.context();
    const bool readBack = settings_.ErrorCode == errorBefore;
    currentAddressLabel->setText(QString::fromStdString(context.device.printerAddress));
    currentAddressLabel->adjustSize();
    currentAddressLabel->repaint();
    if (readBack && context.device.printerAddress != address) {
        // The VQ holds another address than the one sent: said, and the window stays for another try.
        QApplication::restoreOverrideCursor();
        setButton->setEnabled(true);
        cancelButton->setEnabled(true);
        context.prompts.show(WithArguments(LookupCaption(context.captions, "Form12_Address_Not_Taken_Caption"),
                                           {context.device.printerAddress}),
                             title, MessageIcon::Error);
        return;
    }
    // The address read back stays in view a moment, then the window goes.
    closingSoon_ = true;
    QTimer::singleShot(showDelayMs_, this, [this] {
        closingSoon_ = false;
        close();
    });
}

void PrinterAddressDialog::closeEvent(QCloseEvent* event) {
    if (settings_.busy() || closingSoon_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace vq
