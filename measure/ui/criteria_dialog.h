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

class CriteriaDialog : public QDialog {
    Q_OBJECT
public:
    CriteriaDialog(WorkingValues& wv, MeasurementSet& set, const CaptionTable& captions, Prompts& prompts,
           std::function<void()> redrawGrid, QWidget* parent = nullptr);

    // The pause after Apply before the file is read back (half a second in the program).
    void setReadBackDelay(int milliseconds) { readBackDelayMs_ = milliseconds; }
    const WorkingValues& valuesAtOpening() const { return atOpening_; }

    QFrame* Panel1 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label19 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label20 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label16 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label17 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label18 = nullptr;
    QComboBox* ComboBox2 = nullptr;  // V_work
    QComboBox* ComboBox3 = nullptr;  // R_work
    QComboBox* ComboBox4 = nullptr;  // AB_work
    QPushButton* Button1 = nullptr;  // OK
    QPushButton* Button2 = nullptr;  // Cancel
    QPushButton* Button3 = nullptr;  // Apply

public slots:
    void FormActivate();
    void ComboBox2Change();
    void ComboBox3Change();
    void ComboBox4Change();
    void Button1Click();
    void Button2Click();
    void Button3Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void selectValues(const WorkingValues& values);
    void listChanged();

    WorkingValues& wv_;
    MeasurementSet& set_;
    const CaptionTable& captions_;
    Prompts& prompts_;
    std::function<void()> redrawGrid_;
    WorkingValues atOpening_;
    int readBackDelayMs_ = 500;
    vq::FirstShow firstShow_;
    bool selecting_ = false;  // the dialog itself is changing the selection
};

}  // namespace vq
