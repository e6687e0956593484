// The print options window: only marked, charts, results; the printer, preview and print commands.
#pragma once

#include <QDialog>

#include "print/ui/print_state.h"
#include "ui_common/first_show.h"

class QCheckBox;
class QFrame;
class QPushButton;

namespace vq {

class PrintOptionsDialog : public QDialog {
    Q_OBJECT
public:
    PrintOptionsDialog(PrintSources sources, QWidget* parent = nullptr);

    QFrame* Panel1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // only marked
    QCheckBox* CheckBox2 = nullptr;  // charts
    QCheckBox* CheckBox3 = nullptr;  // results
    QPushButton* Button3 = nullptr;  // printer
    QPushButton* Button4 = nullptr;  // preview
    QPushButton* Button1 = nullptr;  // print
    QPushButton* Button2 = nullptr;  // cancel

public slots:
    void FormActivate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void CheckBox1Click();
    void CheckBox2Click();
    void CheckBox3Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    PrintSources sources_;
    vq::FirstShow firstShow_;
};

}  // namespace vq
