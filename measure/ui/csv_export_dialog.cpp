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
    // The limit applies to the joined text, so the end of the file name is lost first. A first
    // line of 200 characters and the line break leave 47 for the name.
    std::u16string text = first + u"\r\n" + ToU16(shortName);
    // 249 characters and a terminator fill the 250 of the buffer.
    if (text.size() > 249) text.resize(249);
    return text;
}

}  // namespace

// The set, working values, captions and prompts are kept by reference and must outlive the window,
// while the rating switch is copied. The texts given here are provisional until onActivate looks
// up the captions.
CsvExportDialog::CsvExportDialog(const MeasurementSet& set, bool ratingSwitch, const WorkingValues& wv,
               const CaptionTable& captions, Prompts& prompts, QWidget* parent)
    : QDialog(parent), set_(set), ratingSwitch_(ratingSwitch), wv_(wv), captions_(captions), prompts_(prompts) {
    setFont(QFont("Tahoma", 8));
    setFixedSize(537, 252);
    setWindowTitle(QString::fromUtf8("Eksportuj do csv"));

    onlyMarkedBox = new QCheckBox(QString::fromUtf8("Tylko zaznaczone"), this);
    onlyMarkedBox->setGeometry(184, 56, 105, 17);

    separatorGroup = new QGroupBox(QString::fromUtf8("Separator dziesiętny"), this);
    separatorGroup->setGeometry(175, 88, 185, 81);
    auto* items = new QVBoxLayout(separatorGroup);
    // Radio buttons with the same parent exclude each other, so checking one clears the other
    // without further code.
    commaRadio = new QRadioButton(separatorGroup);
    dotRadio = new QRadioButton(separatorGroup);
    items->addWidget(commaRadio);
    items->addWidget(dotRadio);
    // Neither button has a text yet; onActivate sets the texts and then shows them.
    commaRadio->hide();
    dotRadio->hide();

    exportButton = new QPushButton(QString::fromUtf8("Eksportuj do csv ..."), this);
    exportButton->setGeometry(175, 219, 138, 25);
    cancelButton = new QPushButton(QString::fromUtf8("Anuluj"), this);
    cancelButton->setGeometry(360, 219, 75, 25);

    connect(exportButton, &QPushButton::clicked, this, &CsvExportDialog::onExport);
    connect(cancelButton, &QPushButton::clicked, this, &CsvExportDialog::onCancel);
    MakeModalWindow(*this, exportButton);
}

// The base class handles the event first, then onActivate is handed to firstShow_ to be run.
void CsvExportDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    firstShow_.run([this] { onActivate(); });
}

// Sets the captions and the default choices: all results, with a decimal comma.
void CsvExportDialog::onActivate() {
    setWindowTitle(WindowTitle(ToQString(LookupCaption(captions_, "Form1_Export_Caption"))));
    onlyMarkedBox->setText(ToQString(LookupCaption(captions_, "Form6_Check_Only_Caption")));
    onlyMarkedBox->setChecked(false);
    // A substitute for Tahoma may be wider: let the caption show whole.
    onlyMarkedBox->resize(std::max(105, onlyMarkedBox->sizeHint().width()), 17);
    separatorGroup->setTitle(ToQString(LookupCaption(captions_, "Form7_Decimal_Separator_Caption")));
    commaRadio->setText(ToQString(LookupCaption(captions_, "Form7_Comma_Caption")));
    dotRadio->setText(ToQString(LookupCaption(captions_, "Form7_Dot_Caption")));
    commaRadio->show();
    dotRadio->show();
    commaRadio->setChecked(true);
    exportButton->setText(ToQString(LookupCaption(captions_, "Form1_Export_Caption")));
    cancelButton->setText(ToQString(LookupCaption(captions_, "Form15_Cancel_Caption")));
}

// Runs the export with the current choices, turns its status into one message and closes the
// window.
void CsvExportDialog::onExport() {
    // The separator is passed as "not dot", so comma also holds if neither button is checked. The
    // callback captures this and reads the delay when it is called, so a delay set beforehand with
    // setReopenDelay applies.
    const CsvExportResult result =
        ExportCsv(set_, onlyMarkedBox->isChecked(), ratingSwitch_, captions_.languageName, wv_,
                  !dotRadio->isChecked(), [this] { WaitLettingTimersTick(reopenDelayMs_); });

    // Captions are limited to 512 characters. The two messages that add a file name are cut again,
    // to 249 in all, by twoLines.
    auto caption = [this](const char* key) {
        std::u16string text = LookupCaption(captions_, key);
        if (text.size() > 512) text.resize(512);
        return text;
    };
    // Used only by the two cases that name a file; the other two show a caption alone.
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
    // Every status ends here, so an accepted window means that the export was run, not that a file
    // was created.
    accept();
}

void CsvExportDialog::onCancel() { reject(); }

}  // namespace vq
