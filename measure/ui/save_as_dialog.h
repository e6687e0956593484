// The save-as window: copies all or only the marked slots of the shown set into a new set file.
#pragma once

#include <QDialog>

#include "ui_common/prompts.h"
#include "lang/caption_table.h"
#include "measure/set_file.h"
#include "ui_common/first_show.h"

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace vq {

class SaveAsDialog : public QDialog {
    Q_OBJECT
public:
    SaveAsDialog(const MeasurementSet& set, const CaptionTable& captions, Prompts& prompts,
            QWidget* parent = nullptr);

    QGroupBox* RadioGroup1 = nullptr;
    QRadioButton* RadioOnlyMarked = nullptr;  // item 0 of RadioGroup1
    QRadioButton* RadioAll = nullptr;         // item 1 of RadioGroup1
    QPushButton* Button2 = nullptr;           // save
    QPushButton* Button1 = nullptr;           // close

public slots:
    void FormActivate();
    void Button2Click();
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    const MeasurementSet& set_;
    const CaptionTable& captions_;
    Prompts& prompts_;
    bool someMarked_ = false;
    vq::FirstShow firstShow_;
};

}  // namespace vq
