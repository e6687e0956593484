// The criteria dialog: fixed lists for the three working values, Apply / Cancel / OK and the
// re-rating of the shown set.
#include "measure/ui/criteria_dialog.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "ui_common/plain_label.h"
#include "ui_common/ui_wait.h"
#include "ui_common/modal_window.h"

namespace vq {
namespace {

// Consolas, or the fixed-pitch font standing in for it narrowed to Consolas' advance (0.55 of the
// pixel size), so the texts end where the window's places expect them to.
QFont consolas(int pixels) {
    QFont font("Consolas");
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(pixels);
    font.setBold(true);
    // A fixed-pitch face advances equally for every character, so the width of one digit stands
    // for the whole font. The wanted advance at 13 pixels is 7.15.
    const qreal advance = QFontMetricsF(font).horizontalAdvance(u'0');
    const qreal wanted = 0.55 * pixels;
    // Up to one percent over the target is accepted, and a narrower font is not widened. At 16
    // pixels the target is 8.8, so an advance of 9.6 gives a stretch of 92 percent.
    if (advance > wanted * 1.01) font.setStretch(qRound(100 * wanted / advance));
    return font;
}

// The list item for `value` tenths: only an item that is exactly the value counts.
int itemFor(const QComboBox* list, int32_t value) {
    // The items show whole units while working values count tenths: 420 looks for "42", but 425
    // has no item. A value of -1 also ends here, because its remainder is -1, and selectValues in
    // onApply relies on that to empty the lists.
    if (value % 10 != 0) return -1;
    // findText gives -1 when no text matches, and setCurrentIndex(-1) clears the selection. A
    // vacuum of 600 looks for "60", which the list from 35 to 55 does not hold, so no neighbour is
    // picked in its place.
    return list->findText(QString::number(value / 10), Qt::MatchExactly);
}

// The value a list sets; a list without a selection keeps `current`.
int32_t valueOf(const QComboBox* list, int32_t current) {
    if (list->currentIndex() < 0) return current;
    // The inverse of itemFor: "42" becomes 420. The items are plain digits put in by onActivate,
    // so the conversion has no text to fail on.
    return list->currentText().toInt() * 10;
}

}  // namespace

// The working values, the set, the captions and the prompts are held by reference and must outlive
// the dialog. The copy in atOpening_ is only a start, as onActivate replaces it once the criteria
// are loaded. The lists are created empty here and filled there.
CriteriaDialog::CriteriaDialog(WorkingValues& wv, MeasurementSet& set, const CaptionTable& captions, Prompts& prompts,
               std::function<void()> redrawGrid, QWidget* parent)
    : QDialog(parent), wv_(wv), set_(set), captions_(captions), prompts_(prompts),
      redrawGrid_(std::move(redrawGrid)), atOpening_(wv) {
    setWindowFlag(Qt::Tool);
    setFont(QFont("Tahoma", 8));
    setFixedSize(698, 404);
    setWindowTitle(QString::fromUtf8("Kryteria"));

    criteriaPanel = new QFrame(this);
    criteriaPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    criteriaPanel->setGeometry(24, 24, 644, 329);
    // The panel stays hidden until onActivate has set the captions and filled the lists.
    criteriaPanel->hide();

    // The font is set before adjustSize, because the size of the label follows from its text in
    // that font.
    auto label = [this](int x, int y, const char* text, const QFont& font) {
        auto* l = PlainLabel(criteriaPanel, QString::fromUtf8(text));
        l->setFont(font);
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    const QFont left = consolas(13);
    const QFont limit = consolas(16);
    QFont title("Tahoma");
    title.setPixelSize(19);
    title.setBold(true);

    titleLabel = label(30, 40, "Kryteria oceny pulsatora", title);
    assumptionsLabel = label(446, 91, "Przy założeniach:", font());
    vacuumLabel = label(30, 110, "Podciśnienie:", left);
    vacuumLimitLabel = label(303, 110, "V  ±  2 [kPa]", limit);
    workingVacuumLabel = label(499, 112, "Podciśnienie robocze", font());
    frequencyLabel = label(30, 140, "Częstotliwość pulsacji:", left);
    frequencyLimitLabel = label(303, 140, "R  ±  3 [1/min]", limit);
    coefficientLabel = label(30, 170, "Współczynnik pulsatora:", left);
    coefficientLimitLabel = label(294, 170, "A+B ±  5 [%]", limit);
    coefficientDifferenceLabel = label(30, 200, "Różnica współczynników pulsatora:", left);
    coefficientDifferenceLimitLabel = label(303, 200, "L <=  5 [%]", limit);
    maximumPhaseLabel = label(30, 230, "Faza podciśnienia maksymalnego:", left);
    maximumPhaseLimitLabel = label(303, 230, "B >= 30 [%]", limit);
    minimumPhaseLabel = label(30, 260, "Faza podciśnienia minimalnego:", left);
    minimumPhaseLimitLabel = label(303, 260, "D >= 15 [%]", limit);

    auto list = [this](int y) {
        auto* box = new QComboBox(criteriaPanel);  // not editable: a drop-down list without free text
        box->move(446, y);
        box->resize(49, box->sizeHint().height());
        return box;
    };
    workingVacuumCombo = list(110);
    // Narrower than the other two lists: it ends at 489, ten pixels before the label at 499 that
    // shares its row.
    workingVacuumCombo->resize(43, workingVacuumCombo->height());
    workingFrequencyCombo = list(140);
    workingCoefficientCombo = list(170);

    // The buttons belong to the dialog and not to the panel, so hiding the panel does not hide
    // them. They stand at 368, below the panel's lower edge at 353.
    auto button = [this](int x, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setGeometry(x, 368, 75, 25);
        return b;
    };
    okButton = button(286, "OK");
    cancelButton = button(438, "Anuluj");
    applyButton = button(583, "Zastosuj");

    // Each list is named, for a screen reader, by the row it stands in.
    vacuumLabel->setBuddy(workingVacuumCombo);
    frequencyLabel->setBuddy(workingFrequencyCombo);
    coefficientLabel->setBuddy(workingCoefficientCombo);
    // The lists are connected while still empty, so filling them later also reaches these slots.
    // The selecting_ flag keeps that from counting as a choice by the user.
    connect(workingVacuumCombo, &QComboBox::currentIndexChanged, this, &CriteriaDialog::onWorkingVacuumChanged);
    connect(workingFrequencyCombo, &QComboBox::currentIndexChanged, this, &CriteriaDialog::onWorkingFrequencyChanged);
    connect(workingCoefficientCombo, &QComboBox::currentIndexChanged, this,
            &CriteriaDialog::onWorkingCoefficientChanged);
    connect(okButton, &QPushButton::clicked, this, &CriteriaDialog::onOk);
    connect(cancelButton, &QPushButton::clicked, this, &CriteriaDialog::onCancel);
    connect(applyButton, &QPushButton::clicked, this, &CriteriaDialog::onApply);
    MakeModalWindow(*this, okButton);
}

void CriteriaDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    firstShow_.run([this] { onActivate(); });
}

// Brings the dialog into its starting state. The lists must be filled before selectValues runs,
// since it finds items by their text, and the buttons are set last.
void CriteriaDialog::onActivate() {
    auto caption = [this](const char* key) { return ToQString(LookupCaption(captions_, key)); };
    setWindowTitle(WindowTitle(caption("Form1_Criteria_Caption")));
    titleLabel->setText(caption("Form9_Pulsator_Rating_Criteria_Caption"));
    assumptionsLabel->setText(caption("Form9_Assumptions_Caption"));
    vacuumLabel->setText(caption("Form9_Vacuum_Caption"));
    workingVacuumLabel->setText(caption("Form9_Working_Vacuum_Caption"));
    frequencyLabel->setText(caption("Form9_Pulse_Frequency_Caption"));
    coefficientLabel->setText(caption("Form9_Pulsator_Coefficient_Caption"));
    coefficientDifferenceLabel->setText(caption("Form9_Difference_Of_Pulsator_Coefficients_Caption"));
    maximumPhaseLabel->setText(caption("Form9_Maximum_Vacuum_Phase_Caption"));
    minimumPhaseLabel->setText(caption("Form9_Minimum_Vacuum_Pphase_Caption"));
    // Only the labels given a new caption are measured again. The limit labels keep the text and
    // size from the constructor.
    for (QLabel* l : {titleLabel, assumptionsLabel, vacuumLabel, workingVacuumLabel, frequencyLabel, coefficientLabel,
                      coefficientDifferenceLabel, maximumPhaseLabel, minimumPhaseLabel})
        l->adjustSize();
    okButton->setText(caption("Form15_OK_Caption"));
    cancelButton->setText(caption("Form15_Cancel_Caption"));
    applyButton->setText(caption("Form15_Apply_Caption"));

    // Adding the first item to an empty combo box selects it and emits currentIndexChanged.
    // Without the flag this would disable OK and enable Cancel before the user had touched
    // anything.
    selecting_ = true;
    workingVacuumCombo->clear();
    for (int v = 35; v <= 55; ++v) workingVacuumCombo->addItem(QString::number(v));
    workingFrequencyCombo->clear();
    workingFrequencyCombo->addItems({"50", "55", "60", "90", "120"});
    workingCoefficientCombo->clear();
    workingCoefficientCombo->addItems({"50", "55", "60", "65", "70"});
    selecting_ = false;

    LoadCriteria(wv_);
    // The snapshot is taken after the load, so Cancel returns to the values as loaded and not to
    // those the constructor was given.
    atOpening_ = wv_;
    selectValues(wv_);
    criteriaPanel->show();
    okButton->setEnabled(true);
    cancelButton->setEnabled(false);
    applyButton->setEnabled(false);
}

// Shows values in the three lists without touching the buttons. It leaves selecting_ false, so a
// caller that wants the flag to stay set must set it again afterwards.
void CriteriaDialog::selectValues(const WorkingValues& values) {
    selecting_ = true;
    workingVacuumCombo->setCurrentIndex(itemFor(workingVacuumCombo, values.V_work));
    workingFrequencyCombo->setCurrentIndex(itemFor(workingFrequencyCombo, values.R_work));
    workingCoefficientCombo->setCurrentIndex(itemFor(workingCoefficientCombo, values.AB_work));
    selecting_ = false;
}

// The common end of the three list slots. A choice not yet applied blocks OK, so the user has to
// apply or cancel it first.
void CriteriaDialog::listChanged() {
    if (selecting_) return;
    okButton->setEnabled(false);
    cancelButton->setEnabled(true);
    applyButton->setEnabled(true);
}

void CriteriaDialog::onWorkingVacuumChanged() { listChanged(); }
void CriteriaDialog::onWorkingFrequencyChanged() { listChanged(); }
void CriteriaDialog::onWorkingCoefficientChanged() { listChanged(); }

// Takes the choices into the shared working values, stores them, empties the lists for the pause,
// then shows the values in force and rates the set by them.
void CriteriaDialog::onApply() {
    // A value without an item survives Apply: with V_work at 425 and nothing selected it stays
    // 425, while choosing "45" makes it 450.
    wv_.V_work = valueOf(workingVacuumCombo, wv_.V_work);
    wv_.R_work = valueOf(workingFrequencyCombo, wv_.R_work);
    wv_.AB_work = valueOf(workingCoefficientCombo, wv_.AB_work);
    const bool saved = SaveCriteria(wv_);
    okButton->setEnabled(true);
    // Cancel stays available after Apply, because the values from the opening can still be brought
    // back.
    cancelButton->setEnabled(true);
    applyButton->setEnabled(false);
    // -1 matches no item, so all three lists go blank during the pause. The working values
    // themselves are not changed by this.
    selectValues(WorkingValues{-1, -1, -1});

    WaitLettingTimersTick(readBackDelayMs_);
    // Show what the file now holds; when it could not be written the new values stay in force.
    if (saved) LoadCriteria(wv_);
    selectValues(wv_);
    // Rating comes after the reload so that it uses the final values, and the redraw comes last so
    // that the grid shows the new ratings. An empty redrawGrid_ is skipped, as calling one would
    // throw.
    RateSet(set_, wv_);
    if (redrawGrid_) redrawGrid_();
}

// Undoes every Apply since the opening, also in the stored criteria, and rates the set again. This
// slot does not close the dialog; it returns the buttons to their state after onActivate.
void CriteriaDialog::onCancel() {
    wv_ = atOpening_;
    SaveCriteria(wv_);
    selectValues(wv_);
    RateSet(set_, wv_);
    if (redrawGrid_) redrawGrid_();
    okButton->setEnabled(true);
    cancelButton->setEnabled(false);
    applyButton->setEnabled(false);
}

// Nothing is stored here: onApply has already done so, and OK is disabled while a choice is
// pending.
void CriteriaDialog::onOk() { accept(); }

}  // namespace vq
