// The CSV export window: the controls and the order of the export's steps; the lines and the file
// come from the CSV core.
#include "measure/ui/csv_export_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "measure/csv_export.h"
#include "ui_common/ui_wait.h"
#include "ui_common/modal_window.h"

namespace vq {
namespace {

// "%s\r\n%s" in a 250-character buffer.
std::u16string twoLines(const std::u16string& first, const std::string& shortName) {
    std::u16string text = first + u"\r\n" + ToU16(shortName);
    if (text.size() > 249) text.resize(249);
    return text;
}

}  // namespace

CsvExportDialog::CsvExportDialog(const MeasurementSet& set, bool ratingSwitch, const WorkingValues& wv,
               const CaptionTable& captions, Prompts& prompts, QWidget* parent)
    : QDialog(parent), set_(set), ratingSwitch_(ratingSwitch), wv_(wv), captions_(captions), prompts_(prompts) {
    setFont(QFont("Tahoma", 8));
    setFixedSize(537, 252);
    setWindowTitle(QString::fromUtf8("Eksportuj do csv"));

    CheckBox1 = new QCheckBox(QString::fromUtf8("Tylko zaznaczone"), this);
    CheckBox1->setGeometry(184, 56, 105, 17);

    RadioGroup1 = new QGroupBox(QString::fromUtf8("Separator dziesiętny"), this);
    RadioGroup1->setGeometry(175, 88, 185, 81);
    auto* items = new QVBoxLayout(RadioGroup1);
    RadioComma = new QRadioButton(RadioGroup1);
    RadioDot = new QRadioButton(RadioGroup1);
    items->addWidget(RadioComma);
    items->addWidget(RadioDot);
    RadioComma->hide();
    RadioDot->hide();

    Button1 = new QPushButton(QString::fromUtf8("Eksportuj do csv ..."), this);
    Button1->setGeometry(175, 219, 138, 25);
    Button2 = new QPushButton(QString::fromUtf8("Anuluj"), this);
    Button2->setGeometry(360, 219, 75, 25);
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);

    connect(Button1, &QPushButton::clicked, this, &CsvExportDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &CsvExportDialog::Button2Click);
    MakeModalWindow(*this, Button1);  // "Export"
}

void CsvExportDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    firstShow_.run([this] { FormActivate(); });
}

void CsvExportDialog::FormActivate() {
    setWindowTitle(WindowTitle(ToQString(LookupCaption(captions_, "Form1_Export_Caption"))));
    CheckBox1->setText(ToQString(LookupCaption(captions_, "Form6_Check_Only_Caption")));
    CheckBox1->setChecked(false);
    // A substitute for Tahoma may be wider: let the caption show whole.
    CheckBox1->resize(std::max(105, CheckBox1->sizeHint().width()), 17);
    RadioGroup1->setTitle(ToQString(LookupCaption(captions_, "Form7_Decimal_Separator_Caption")));
    RadioComma->setText(ToQString(LookupCaption(captions_, "Form7_Comma_Caption")));
    RadioDot->setText(ToQString(LookupCaption(captions_, "Form7_Dot_Caption")));
    RadioComma->show();
    RadioDot->show();
    RadioComma->setChecked(true);
    Button1->setText(ToQString(LookupCaption(captions_, "Form1_Export_Caption")));
    Button2->setText(ToQString(LookupCaption(captions_, "Form15_Cancel_Caption")));
}

void CsvExportDialog::Button1Click() {
    const CsvExportResult result =
        ExportCsv(set_, CheckBox1->isChecked(), ratingSwitch_, captions_.languageName, wv_,
                  !RadioDot->isChecked(), [this] { WaitLettingTimersTick(reopenDelayMs_); });

    auto caption = [this](const char* key) {
        std::u16string text = LookupCaption(captions_, key);
        if (text.size() > 512) text.resize(512);
        return text;
    };
    const std::string shortName = ShortFileName(result.path);
    switch (result.status) {
    case CsvExportStatus::NothingMarked:
        prompts_.show(caption("Form7_Nothing_Marked_Caption"), caption("Form1_Attention_Caption"),
                      MessageIcon::Error);
        break;
    case CsvExportStatus::CannotCreate:
        prompts_.show(caption("Form7_File_Not_Be_Created_Caption"), caption("Form14_Error_Caption"),
                      MessageIcon::None);
        break;
    case CsvExportStatus::Created:
        prompts_.show(twoLines(caption("Form7_Created_File_Caption"), shortName),
                      caption("Form15_OK_Caption"), MessageIcon::Information);
        break;
    case CsvExportStatus::NotCreated:
        prompts_.show(twoLines(caption("Form14_File_Not_Created_Caption"), shortName),
                      caption("Form14_Error_Caption"), MessageIcon::Error);
        break;
    }
    accept();
}

void CsvExportDialog::Button2Click() { reject(); }

}  // namespace vq
