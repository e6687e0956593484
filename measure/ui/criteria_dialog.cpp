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
    const qreal advance = QFontMetricsF(font).horizontalAdvance(u'0');
    const qreal wanted = 0.55 * pixels;
    if (advance > wanted * 1.01) font.setStretch(qRound(100 * wanted / advance));
    return font;
}

// The list item for `value` tenths: only an item that is exactly the value counts.
int itemFor(const QComboBox* list, int32_t value) {
    if (value % 10 != 0) return -1;
    return list->findText(QString::number(value / 10), Qt::MatchExactly);
}

// The value a list sets; a list without a selection keeps `current`.
int32_t valueOf(const QComboBox* list, int32_t current) {
    if (list->currentIndex() < 0) return current;
    return list->currentText().toInt() * 10;
}

}  // namespace

CriteriaDialog::CriteriaDialog(WorkingValues& wv, MeasurementSet& set, const CaptionTable& captions, Prompts& prompts,
               std::function<void()> redrawGrid, QWidget* parent)
    : QDialog(parent), wv_(wv), set_(set), captions_(captions), prompts_(prompts),
      redrawGrid_(std::move(redrawGrid)), atOpening_(wv) {
    setWindowFlag(Qt::Tool);
    setFont(QFont("Tahoma", 8));
    setFixedSize(698, 404);
    setWindowTitle(QString::fromUtf8("Kryteria"));

    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setGeometry(24, 24, 644, 329);
    Panel1->hide();

    auto label = [this](int x, int y, const char* text, const QFont& font) {
        auto* l = PlainLabel(Panel1, QString::fromUtf8(text));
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

    Label9 = label(30, 40, "Kryteria oceny pulsatora", title);
    Label19 = label(446, 91, "Przy założeniach:", font());
    Label8 = label(30, 110, "Podciśnienie:", left);
    Label6 = label(303, 110, "V  ±  2 [kPa]", limit);
    Label20 = label(499, 112, "Podciśnienie robocze", font());
    Label7 = label(30, 140, "Częstotliwość pulsacji:", left);
    Label14 = label(303, 140, "R  ±  3 [1/min]", limit);
    Label10 = label(30, 170, "Współczynnik pulsatora:", left);
    Label15 = label(294, 170, "A+B ±  5 [%]", limit);
    Label11 = label(30, 200, "Różnica współczynników pulsatora:", left);
    Label16 = label(303, 200, "L <=  5 [%]", limit);
    Label12 = label(30, 230, "Faza podciśnienia maksymalnego:", left);
    Label17 = label(303, 230, "B >= 30 [%]", limit);
    Label13 = label(30, 260, "Faza podciśnienia minimalnego:", left);
    Label18 = label(303, 260, "D >= 15 [%]", limit);

    auto list = [this](int y) {
        auto* box = new QComboBox(Panel1);  // not editable: a drop-down list without free text
        box->move(446, y);
        box->resize(49, box->sizeHint().height());
        return box;
    };
    ComboBox2 = list(110);
    ComboBox2->resize(43, ComboBox2->height());
    ComboBox3 = list(140);
    ComboBox4 = list(170);

    auto button = [this](int x, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setGeometry(x, 368, 75, 25);
        b->setAutoDefault(false);
        return b;
    };
    Button1 = button(286, "OK");
    Button2 = button(438, "Anuluj");
    Button3 = button(583, "Zastosuj");

    // Each list is named, for a screen reader, by the row it stands in.
    Label8->setBuddy(ComboBox2);
    Label7->setBuddy(ComboBox3);
    Label10->setBuddy(ComboBox4);
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &CriteriaDialog::ComboBox2Change);
    connect(ComboBox3, &QComboBox::currentIndexChanged, this, &CriteriaDialog::ComboBox3Change);
    connect(ComboBox4, &QComboBox::currentIndexChanged, this, &CriteriaDialog::ComboBox4Change);
    connect(Button1, &QPushButton::clicked, this, &CriteriaDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &CriteriaDialog::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &CriteriaDialog::Button3Click);
    MakeModalWindow(*this, Button1);  // "OK"
}

void CriteriaDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    firstShow_.run([this] { FormActivate(); });
}

void CriteriaDialog::FormActivate() {
    auto caption = [this](const char* key) { return ToQString(LookupCaption(captions_, key)); };
    setWindowTitle(caption("Form1_Criteria_Caption"));
    Label9->setText(caption("Form9_Pulsator_Rating_Criteria_Caption"));
    Label19->setText(caption("Form9_Assumptions_Caption"));
    Label8->setText(caption("Form9_Vacuum_Caption"));
    Label20->setText(caption("Form9_Working_Vacuum_Caption"));
    Label7->setText(caption("Form9_Pulse_Frequency_Caption"));
    Label10->setText(caption("Form9_Pulsator_Coefficient_Caption"));
    Label11->setText(caption("Form9_Difference_Of_Pulsator_Coefficients_Caption"));
    Label12->setText(caption("Form9_Maximum_Vacuum_Phase_Caption"));
    Label13->setText(caption("Form9_Minimum_Vacuum_Pphase_Caption"));
    for (QLabel* l : {Label9, Label19, Label8, Label20, Label7, Label10, Label11, Label12, Label13})
        l->adjustSize();
    Button1->setText(caption("Form15_OK_Caption"));
    Button2->setText(caption("Form15_Cancel_Caption"));
    Button3->setText(caption("Form15_Apply_Caption"));

    selecting_ = true;
    ComboBox2->clear();
    for (int v = 35; v <= 55; ++v) ComboBox2->addItem(QString::number(v));
    ComboBox3->clear();
    ComboBox3->addItems({"50", "55", "60", "90", "120"});
    ComboBox4->clear();
    ComboBox4->addItems({"50", "55", "60", "65", "70"});
    selecting_ = false;

    LoadCriteria(wv_);
    atOpening_ = wv_;
    selectValues(wv_);
    Panel1->show();
    Button1->setEnabled(true);
    Button2->setEnabled(false);
    Button3->setEnabled(false);
}

void CriteriaDialog::selectValues(const WorkingValues& values) {
    selecting_ = true;
    ComboBox2->setCurrentIndex(itemFor(ComboBox2, values.V_work));
    ComboBox3->setCurrentIndex(itemFor(ComboBox3, values.R_work));
    ComboBox4->setCurrentIndex(itemFor(ComboBox4, values.AB_work));
    selecting_ = false;
}

void CriteriaDialog::listChanged() {
    if (selecting_) return;
    Button1->setEnabled(false);
    Button2->setEnabled(true);
    Button3->setEnabled(true);
}

void CriteriaDialog::ComboBox2Change() { listChanged(); }
void CriteriaDialog::ComboBox3Change() { listChanged(); }
void CriteriaDialog::ComboBox4Change() { listChanged(); }

void CriteriaDialog::Button3Click() {
    wv_.V_work = valueOf(ComboBox2, wv_.V_work);
    wv_.R_work = valueOf(ComboBox3, wv_.R_work);
    wv_.AB_work = valueOf(ComboBox4, wv_.AB_work);
    const bool saved = SaveCriteria(wv_);
    Button1->setEnabled(true);
    Button2->setEnabled(true);
    Button3->setEnabled(false);
    selectValues(WorkingValues{-1, -1, -1});

    WaitLettingTimersTick(readBackDelayMs_);
    // Show what the file now holds; when it could not be written the new values stay in force.
    if (saved) LoadCriteria(wv_);
    selectValues(wv_);
    RateSet(set_, wv_);
    if (redrawGrid_) redrawGrid_();
}

void CriteriaDialog::Button2Click() {
    wv_ = atOpening_;
    SaveCriteria(wv_);
    selectValues(wv_);
    RateSet(set_, wv_);
    if (redrawGrid_) redrawGrid_();
    Button1->setEnabled(true);
    Button2->setEnabled(false);
    Button3->setEnabled(false);
}

void CriteriaDialog::Button1Click() { accept(); }

}  // namespace vq
