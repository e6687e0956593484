// The criteria dialog: the working values chosen from fixed lists, stored, and the set re-rated.
#pragma once

#include <functional>

#include <QDialog>

#include "ui_common/prompts.h"
#include "lang/caption_table.h"
#include "measure/record.h"
#include "measure/set_file.h"
#include "ui_common/first_show.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace vq {

// Edits working values that belong to the caller. The lists only hold a choice until onApply
// writes it through wv_, re-rates the set and calls redrawGrid_; onCancel writes atOpening_ back
// the same way.
class CriteriaDialog : public QDialog {
    Q_OBJECT
public:
    CriteriaDialog(WorkingValues& wv, MeasurementSet& set, const CaptionTable& captions, Prompts& prompts,
           std::function<void()> redrawGrid, QWidget* parent = nullptr);

    // The pause after Apply before the file is read back (half a second in the program).
    void setReadBackDelay(int milliseconds) { readBackDelayMs_ = milliseconds; }
    // Refers to the member itself, so its content changes when onActivate takes the snapshot.
    const WorkingValues& valuesAtOpening() const { return atOpening_; }

    // The controls from here on are created in the constructor and owned by their Qt parents, so
    // nobody deletes them through these pointers.
    QFrame* criteriaPanel = nullptr;
    QLabel* titleLabel = nullptr;
    QLabel* assumptionsLabel = nullptr;
    QLabel* vacuumLabel = nullptr;
    QLabel* vacuumLimitLabel = nullptr;
    QLabel* workingVacuumLabel = nullptr;
    QLabel* frequencyLabel = nullptr;
    QLabel* frequencyLimitLabel = nullptr;
    QLabel* coefficientLabel = nullptr;
    QLabel* coefficientLimitLabel = nullptr;
    QLabel* coefficientDifferenceLabel = nullptr;
    QLabel* coefficientDifferenceLimitLabel = nullptr;
    QLabel* maximumPhaseLabel = nullptr;
    QLabel* maximumPhaseLimitLabel = nullptr;
    QLabel* minimumPhaseLabel = nullptr;
    QLabel* minimumPhaseLimitLabel = nullptr;
    QComboBox* workingVacuumCombo = nullptr;  // V_work
    QComboBox* workingFrequencyCombo = nullptr;  // R_work
    QComboBox* workingCoefficientCombo = nullptr;  // AB_work
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* applyButton = nullptr;

public slots:
    // Refills the lists, reloads the criteria and takes a new snapshot, so choices not yet applied
    // are lost when it runs.
    void onActivate();
    void onWorkingVacuumChanged();
    void onWorkingFrequencyChanged();
    void onWorkingCoefficientChanged();
    void onOk();
    void onCancel();
    void onApply();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void selectValues(const WorkingValues& values);
    void listChanged();

    // A reference to the caller's values: Apply and Cancel take effect outside the dialog at once,
    // before it closes.
    WorkingValues& wv_;
    MeasurementSet& set_;
    const CaptionTable& captions_;
    Prompts& prompts_;
    // May be empty; it is tested before each call.
    std::function<void()> redrawGrid_;
    WorkingValues atOpening_;
    int readBackDelayMs_ = 500;
    vq::FirstShow firstShow_;
    bool selecting_ = false;  // the dialog itself is changing the selection
};

}  // namespace vq
