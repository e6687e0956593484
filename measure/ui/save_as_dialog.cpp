// The save-as window: the choice of all or marked results, the save dialog and the messages; the
// copy itself is the save-as core.
#include "measure/ui/save_as_dialog.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <filesystem>

#include "measure/csv_export.h"
#include "measure/save_as.h"
#include "ui_common/modal_window.h"

namespace vq {

// The set, captions and prompts are kept by reference and must outlive the window. The radio
// buttons have no text yet and stay hidden until onActivate has set their captions and chosen one
// of them.
SaveAsDialog::SaveAsDialog(const MeasurementSet& set, const CaptionTable& captions, Prompts& prompts, QWidget* parent)
    : QDialog(parent), set_(set), captions_(captions), prompts_(prompts) {
    setFont(QFont("Tahoma", 8));
    setFixedSize(537, 131);
    setWindowTitle(QString::fromUtf8("Zapisz jako"));

    choiceGroup = new QGroupBox(this);
    choiceGroup->setGeometry(208, 8, 185, 73);
    auto* items = new QVBoxLayout(choiceGroup);
    onlyMarkedRadio = new QRadioButton(choiceGroup);
    allRadio = new QRadioButton(choiceGroup);
    items->addWidget(onlyMarkedRadio);
    items->addWidget(allRadio);
    onlyMarkedRadio->hide();
    allRadio->hide();

    saveButton = new QPushButton(QString::fromUtf8("Zapisz jako ..."), this);
    saveButton->setGeometry(208, 98, 121, 25);
    cancelButton = new QPushButton(QString::fromUtf8("Anuluj"), this);
    cancelButton->setGeometry(396, 98, 75, 25);

    connect(saveButton, &QPushButton::clicked, this, &SaveAsDialog::onSave);
    connect(cancelButton, &QPushButton::clicked, this, &SaveAsDialog::onCancel);
    MakeModalWindow(*this, saveButton);
}

void SaveAsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    firstShow_.run([this] { onActivate(); });
}

// Sets the captions and preselects a choice that can be carried out: only marked results when
// there are marks, otherwise all.
void SaveAsDialog::onActivate() {
    setWindowTitle(WindowTitle(ToQString(LookupCaption(captions_, "Form1_Save_As_Caption"))));
    onlyMarkedRadio->setText(ToQString(LookupCaption(captions_, "Form6_Check_Only_Caption")));
    allRadio->setText(ToQString(LookupCaption(captions_, "Form1_All_Caption")));
    onlyMarkedRadio->show();
    allRadio->show();
    saveButton->setText(ToQString(LookupCaption(captions_, "Form1_Save_As_Caption")));
    cancelButton->setText(ToQString(LookupCaption(captions_, "Form15_Cancel_Caption")));

    // Kept for onSave, which refuses the only-marked choice on the strength of this count.
    someMarked_ = set_.markedCount() > 0;
    (someMarked_ ? onlyMarkedRadio : allRadio)->setChecked(true);
}

// Asks for a name, copies the slots and reports what can be read back. Each return before the copy
// leaves the window open for another try; once the copy stage is reached, the window closes
// whatever the outcome.
void SaveAsDialog::onSave() {
    auto caption = [this](const char* key) { return LookupCaption(captions_, key); };

    std::u16string measurements = caption("Form1_Measurements_Caption");
    // Limits only the caption; the pattern is appended afterwards, so a long caption cannot cut it
    // off.
    if (measurements.size() > 117) measurements.resize(117);
    const QString filter = ToQString(measurements) + QStringLiteral(" (*.meas)");

    const bool onlyMarked = onlyMarkedRadio->isChecked();
    // Tested before the file dialog, so the user is not asked for a name that could not be used.
    if (onlyMarked && !someMarked_) {
        prompts_.show(caption("Form7_Nothing_Marked_Caption"), caption("Form1_Attention_Caption"),
                      MessageIcon::Error);
        return;
    }

    const QString chosen = prompts_.saveFileName(this, filter, QString());
    // An empty name means that no file was chosen.
    if (chosen.isEmpty()) return;
    // The name is settled before the existence check, so the question, the copy, the read-back and
    // the message all concern the same path.
    const std::string path = SaveAsName(chosen.toStdString());

    std::error_code error;
    // With an error code, exists reports a failure as false and does not throw. No question is
    // asked then, and the copy goes ahead.
    if (std::filesystem::exists(path, error) &&
        !prompts_.askYesNo(caption("Form14_File_Exist_Caption"), caption("Form1_Attention_Caption"),
                           MessageIcon::Question))
        return;

    // A set without an open file (a live result) has no slots to copy: nothing is written, and the
    // read-back tells what the chosen name holds.
    SaveSlotsResult saved = SaveSlotsResult::NoSourceFile;
    if (set_.sourceFile.isOpen()) saved = SaveSlots(set_, onlyMarked, path);
    // NoSourceFile is not counted as a failed copy, so a live result still goes through the
    // read-back.
    const bool copyFailed = saved != SaveSlotsResult::Saved && saved != SaveSlotsResult::NoSourceFile;

    // After a failed copy the file is not read at all; -1 leads straight to the error message.
    const int64_t slotCount = copyFailed ? -1 : ReadBackSlotCount(path);
    const std::u16string shortName = ToU16(ShortFileName(path));
    // Zero counts as success and is reported as a count of 0.
    if (slotCount >= 0) {
        std::u16string text = caption("Form14_Saved_To_Caption") + u" " + ToU16(std::to_string(slotCount)) +
                              u" " + caption("Form14_Files_Caption") + u"\r\n" + shortName;
        prompts_.show(text, caption("Form15_OK_Caption"), MessageIcon::Information);
    } else {
        prompts_.show(caption("Form14_File_Not_Created_Caption") + u"\r\n" + shortName,
                      caption("Form14_Error_Caption"), MessageIcon::Error);
    }
    accept();
}

void SaveAsDialog::onCancel() { reject(); }

}  // namespace vq
