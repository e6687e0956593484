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

#include "print/ui/print_preview.h"
#include "ui_common/modal_window.h"

namespace vq {

PrintOptionsDialog::PrintOptionsDialog(PrintSources sources, QWidget* parent) : QDialog(parent), sources_(std::move(sources)) {
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(457, 259);
    setWindowTitle(QStringLiteral("Drukowanie"));

    Panel1 = new QFrame(this);
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setGeometry(32, 24, 399, 185);
    auto makeBox = [this](QCheckBox*& box, const QString& caption, int panelY, void (PrintOptionsDialog::*handler)()) {
        box = new QCheckBox(caption, Panel1);
        // The panel's check boxes stand at x 56 and y 57, 87, 117 of the window.
        box->setGeometry(56 - 32, panelY - 24, 120, 17);
        connect(box, &QCheckBox::clicked, this, handler);
    };
    makeBox(CheckBox1, QStringLiteral("tylko zaznaczone"), 57, &PrintOptionsDialog::CheckBox1Click);
    makeBox(CheckBox2, QStringLiteral("wykresy"), 87, &PrintOptionsDialog::CheckBox2Click);
    makeBox(CheckBox3, QStringLiteral("wyniki"), 117, &PrintOptionsDialog::CheckBox3Click);

    auto makeButton = [this](QPushButton*& button, const QString& caption, int x, void (PrintOptionsDialog::*handler)()) {
        button = new QPushButton(caption, this);
        button->setGeometry(x, 226, 75, 25);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, handler);
    };
    makeButton(Button3, QStringLiteral("Drukarka"), 32, &PrintOptionsDialog::Button3Click);
    makeButton(Button4, QStringLiteral("Podgląd"), 140, &PrintOptionsDialog::Button4Click);
    makeButton(Button1, QStringLiteral("Drukuj"), 248, &PrintOptionsDialog::Button1Click);
    makeButton(Button2, QStringLiteral("Anuluj"), 356, &PrintOptionsDialog::Button2Click);
    MakeModalWindow(*this, Button1);  // "Print"
}

void PrintOptionsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    firstShow_.run([this] { FormActivate(); });
}

void PrintOptionsDialog::FormActivate() {
    auto caption = [this](const char* key) { return ToQString(LookupCaption(sources_.captions, key)); };
    setWindowTitle(caption("Form6_Caption"));
    Button3->setText(caption("Form6_Printer_Caption"));
    Button4->setText(caption("Form6_Preview_Caption"));
    Button1->setText(caption("Form6_Print_Caption"));
    Button2->setText(caption("Form6_Cancel_Caption"));
    CheckBox1->setText(caption("Form6_Check_Only_Caption"));
    CheckBox2->setText(caption("Form6_Graphs_Only_Caption"));
    CheckBox3->setText(caption("Form6_Results_Caption"));
    // A stand-in for Tahoma may be wider: let the captions show whole.
    for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3}) box->resize(std::max(120, box->sizeHint().width()), 17);

    const ButtonPlace place = PreviewButtonPlace(Button3->x(), Button3->width(), Button4->text().size());
    Button4->setGeometry(place.left, Button4->y(), place.width, Button4->height());

    PrintOptions& options = sources_.state.options;
    CheckBox1->setChecked(options.onlyMarked);
    CheckBox2->setChecked(options.charts);
    CheckBox3->setChecked(options.results);
    options = {CheckBox1->isChecked(), CheckBox2->isChecked(), CheckBox3->isChecked()};
}

void PrintOptionsDialog::CheckBox1Click() { sources_.state.options.onlyMarked = CheckBox1->isChecked(); }
void PrintOptionsDialog::CheckBox2Click() { sources_.state.options.charts = CheckBox2->isChecked(); }
void PrintOptionsDialog::CheckBox3Click() { sources_.state.options.results = CheckBox3->isChecked(); }

void PrintOptionsDialog::Button3Click() {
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

void PrintOptionsDialog::Button4Click() {
    PrintPreview preview(sources_, this);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->geometry() : QRect(0, 0, 1280, 1024);
    preview.placeOnScreen(desktop);
    preview.exec();
}

void PrintOptionsDialog::Button1Click() {
    if (RunPrintCommand(sources_, this)) accept();
}

void PrintOptionsDialog::Button2Click() { reject(); }

}  // namespace vq
