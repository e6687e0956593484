// MainWindow's opening of a measurement set (PC > results > open set) and the closing of the
// results panel.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <iterator>

#include "ui_common/record_chart.h"
#include "app/results_grid.h"
#include "app/main_window.h"

using vq::ToQString;

void MainWindow::wczytaj1Click() { OpenSetFile(); }

namespace {

// "<caption> (*.meas)": the dialog's filter for set files, at most 127 characters of caption.
QString SetFileFilter(const std::u16string& caption) {
    QString name = ToQString(caption);
    const QString pattern = QStringLiteral(" (*.meas)");
    if (name.size() + pattern.size() > 127) name.truncate(127 - pattern.size());
    return name + pattern;
}

QString FileNamePart(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? path : path.mid(slash + 1);
}

}  // namespace

void MainWindow::captionChartTitle() {
    if (livePreviewOnScreen())
        Label4->setText(ToQString(text("Form1_VQ_PREVIEW_Caption")));
    else if (!set.sourcePath.empty())
        Label4->setText(ToQString(text("Form1_Opened_Caption")) + QStringLiteral(" - [") +
                        FileNamePart(QString::fromStdString(set.sourcePath)) + QStringLiteral("]"));
    Label4->adjustSize();
}

void MainWindow::OpenSetFile() {
    StringGrid1->setEnabled(true);
    for (QCheckBox* box : {CheckBox3, CheckBox1, CheckBox2, CheckBox4}) box->show();
    CheckBox1->setEnabled(false);
    CheckBox2->setEnabled(false);
    Button1->setText(ToQString(text("Form1_Finish_Caption")));

    // The sets are in the working folder (the program's own folder only when started from it;
    // installed, the program lives in /usr/bin).
    const QString path = prompts_.openFileName(this, SetFileFilter(text("Form1_Measurements_Caption")),
                                               QDir::currentPath());
    if (path.isEmpty()) {
        if (CheckBox4->isChecked()) {
            CheckBox1->setEnabled(true);
            CheckBox2->setEnabled(true);
        }
        return;
    }
    collapseGrid();

    // The old set goes first; no row may point at its records afterwards.
    set.release();
    set = vq::MeasurementSet{};
    selectedRow_ = -1;
    StringGrid1->setRowCount(vq::kGridFixedRows);

    std::optional<vq::MeasurementSet> read = vq::ReadSetFile(path.toStdString());
    if (!read) {
        expandState_ = vq::ExpandState::NotExpandable;
        chartImage.fill(Qt::white);
        Image1->update();
        Label4->hide();
        Panel1->hide();
        prompts_.show(text("Form1_File_Cannot_Caption"), text("Form1_Attention_Caption"), vq::MessageIcon::Warning);
        return;
    }
    set = std::move(*read);
    set.sourcePath = path.toStdString();

    captionChartTitle();
    Label4->show();

    vq::SetAllMarks(set, false);
    expandState_ = vq::ExpandState::NotExpandable;  // the fitted limit decides (placePanelRows)
    chartImage.fill(Qt::white);
    Image1->update();

    layoutPanelForSet();

    Panel1->show();
    Panel1->raise();
    StringGrid1->show();
    Image1->show();
    for (QPushButton* button : {Button1, Button3, Button4, ReportButton, Button5}) button->show();
    // The grid first in the panel's tab order, then the check boxes and the buttons.
    QWidget* order[] = {StringGrid1, CheckBox3, CheckBox1, CheckBox2, CheckBox4, Button3, Button4, ReportButton, Button5, Button1};
    for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    if (CheckBox4->isChecked()) {
        CheckBox1->setEnabled(true);
        CheckBox2->setEnabled(true);
    }

    vq::RateSet(set, wv);
    UpdateMarkCounter();
    redrawGrid();
    ScrollBox1->horizontalScrollBar()->setValue(0);
    if (set.count > 0) {
        StringGrid1->setFocus();
        StringGrid1->setCurrentRow(vq::kGridFixedRows);
    }
}

void MainWindow::layoutPanelForSet() {
    placePanelRows();
    Label6->clear();
    Label6->resize(80, 16);
    Label6->show();
    StringGrid1->setRowCount(vq::kGridFixedRows + set.count);
}

void MainWindow::Button1Click() {
    endPreview();
    set.release();
    set = vq::MeasurementSet{};
    selectedRow_ = -1;
    StringGrid1->setRowCount(vq::kGridFixedRows);
    Timer2->stop();
    Timer4->stop();
    Panel1->hide();
    Monitor1->setEnabled(true);
    ustawienia2->setEnabled(true);
    wyczPT1->setEnabled(true);
    Stateout1->menuAction()->setEnabled(true);
    Label4->hide();
}
