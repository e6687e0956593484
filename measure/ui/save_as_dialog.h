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

    QGroupBox* choiceGroup = nullptr;
    QRadioButton* onlyMarkedRadio = nullptr;
    QRadioButton* allRadio = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* cancelButton = nullptr;

public slots:
    void onActivate();
    void onSave();
    void onCancel();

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
