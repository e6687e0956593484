// The print options window: its controls and commands; pages come from the page composition.
#include "print/ui/print_options_dialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

#include "print/print_choices.h"
#include "print/ui/print_preview.h"
#include "ui_common/fit_to_screen.h"
#include "ui_common/modal_window.h"
#include "ui_common/state_change.h"

namespace vq {

// Lets the user choose what a print run contains and starts the printer choice, the preview or the
// print. The check boxes write straight into the options of the shared print state, which the
// preview and the print command read, so there is no separate step of applying them. The
// constructor builds the controls with fixed Polish texts; on showing, onActivate puts in the
// captions of the chosen language and sets the boxes from the stored options. The printer in that
// state is shared too, so a choice made here holds for the preview and the print.
PrintOptionsDialog::PrintOptionsDialog(PrintSources sources, QWidget* parent) : QDialog(parent), sources_(std::move(sources)) {
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(457, 259);
    setWindowTitle(QStringLiteral("Drukowanie"));

    choicesPanel = new QFrame(this);
    choicesPanel->setFrameShape(QFrame::StyledPanel);
    choicesPanel->setGeometry(32, 24, 399, 185);
    // Fills in the member pointer it is given by reference. The y is the window's and is turned
    // into the panel's: 57 becomes 33 on the panel, whose top is at 24.
    auto makeBox = [this](QCheckBox*& box, const QString& caption, int panelY, void (PrintOptionsDialog::*handler)()) {
        box = new QCheckBox(caption, choicesPanel);
        // The panel's check boxes stand at x 56 and y 57, 87, 117 of the window.
        box->setGeometry(56 - 32, panelY - 24, 120, 17);
        OnStateChanged(box, this, [this, handler] { (this->*handler)(); });
    };
    makeBox(onlyMarkedBox, QStringLiteral("tylko zaznaczone"), 57, &PrintOptionsDialog::onOnlyMarkedChanged);
    makeBox(chartsBox, QStringLiteral("wykresy"), 87, &PrintOptionsDialog::onChartsChanged);
    makeBox(resultsBox, QStringLiteral("wyniki"), 117, &PrintOptionsDialog::onResultsChanged);

    auto makeButton = [this](QPushButton*& button, const QString& caption, int x, void (PrintOptionsDialog::*handler)()) {
        button = new QPushButton(caption, this);
        button->setGeometry(x, 226, 75, 25);
        connect(button, &QPushButton::clicked, this, handler);
    };
    makeButton(printerButton, QStringLiteral("Drukarka"), 32, &PrintOptionsDialog::onChoosePrinter);
    makeButton(previewButton, QStringLiteral("Podgląd"), 140, &PrintOptionsDialog::onPreview);
    makeButton(printButton, QStringLiteral("Drukuj"), 248, &PrintOptionsDialog::onPrint);
    makeButton(cancelButton, QStringLiteral("Anuluj"), 356, &PrintOptionsDialog::onCancel);
    MakeModalWindow(*this, printButton);
}

void PrintOptionsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The base class has handled the show event by now, so the controls are filled in on a window
    // already being shown.
    firstShow_.run([this] { onActivate(); });
}

void PrintOptionsDialog::onActivate() {
    auto caption = [this](const char* key) { return ToQString(LookupCaption(sources_.captions, key)); };
    setWindowTitle(caption("Form6_Caption"));
    printerButton->setText(caption("Form6_Printer_Caption"));
    previewButton->setText(caption("Form6_Preview_Caption"));
    printButton->setText(caption("Form6_Print_Caption"));
    cancelButton->setText(caption("Form6_Cancel_Caption"));
    onlyMarkedBox->setText(caption("Form6_Check_Only_Caption"));
    chartsBox->setText(caption("Form6_Graphs_Only_Caption"));
    resultsBox->setText(caption("Form6_Results_Caption"));
    // A stand-in for Tahoma may be wider: let the captions show whole.
    for (QCheckBox* box : {onlyMarkedBox, chartsBox, resultsBox})
        box->resize(std::max(120, box->sizeHint().width()), 17);

    // Computed after the caption is set, because the text's length decides the place. Just left
    // and width are taken from it; top and height stay as built.
    const ButtonPlace place =
        PreviewButtonPlace(printerButton->x(), printerButton->width(), previewButton->text().size());
    previewButton->setGeometry(place.left, previewButton->y(), place.width, previewButton->height());

    // A setChecked that changes a box runs its handler, which stores that one switch and may write
    // the options file. The switches still to be read are untouched by it, so the order of these
    // lines loses no stored choice.
    PrintOptions& options = sources_.state.options;
    onlyMarkedBox->setChecked(options.onlyMarked);
    chartsBox->setChecked(options.charts);
    resultsBox->setChecked(options.results);
    options = {onlyMarkedBox->isChecked(), chartsBox->isChecked(), resultsBox->isChecked()};
}

void PrintOptionsDialog::onOnlyMarkedChanged() {
    sources_.state.options.onlyMarked = onlyMarkedBox->isChecked();
    keepOptions();
}
void PrintOptionsDialog::onChartsChanged() {
    sources_.state.options.charts = chartsBox->isChecked();
    keepOptions();
}
void PrintOptionsDialog::onResultsChanged() {
    sources_.state.options.results = resultsBox->isChecked();
    keepOptions();
}

// Without an options file the switches live on in the shared state alone.
void PrintOptionsDialog::keepOptions() {
    // A choice that cannot be kept still holds for this run.
    if (!sources_.state.optionsFile.empty()) WritePrintOptions(sources_.state.optionsFile, sources_.state.options);
}

// Works on the shared printer. Collation and a single copy are set afresh each time, so a copy
// count from an earlier visit does not carry over.
void PrintOptionsDialog::onChoosePrinter() {
    QPrinter& printer = PrintPrinter(sources_.state);
    printer.setCollateCopies(true);
    printer.setCopyCount(1);
    printer.setFromTo(1, 3);
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, 3);
    dialog.setFromTo(1, 3);
    // No page range, no selection (the page fields are not used); printing to a file stays
    // offered, for a machine without a printer.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize |
                      QAbstractPrintDialog::PrintCollateCopies);
    sources_.prompts.execPrintDialog(dialog);
}

void PrintOptionsDialog::onPreview() {
    PrintPreview preview(sources_, this);
    // The screen's room, less its panels and the preview's frame: nothing of it is cut off.
    preview.placeOnScreen(WindowRoom(preview));
    // Size and place are set before exec() shows the window, because the preview lays out its
    // scroll box and whole-page image from them when it is first shown.
    preview.exec();
}

void PrintOptionsDialog::onPrint() {
    // The window closes only after a completed print. A refused page size, a dismissed file
    // choice, a Cancel or a failure leaves it open with the choices as they were, for another try.
    if (RunPrintCommand(sources_, this)) accept();
}

void PrintOptionsDialog::onCancel() { reject(); }

}  // namespace vq
