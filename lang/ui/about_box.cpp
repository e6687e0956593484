// The about box.
#include "lang/ui/about_box.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "app_env/about.h"
#include "ui_common/modal_window.h"

namespace vq {

AboutBox::AboutBox(const CaptionTable& captions, const std::string& workFolder, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(232, 240);
    setWindowTitle(QString::fromStdU16String(AboutTitle(captions)));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(24, 8, 185, 186);
    Memo1->setReadOnly(true);
    Memo1->setAccessibleName(QStringLiteral("VQ-SERVICE"));  // the program's lines, for a screen reader
    // A long folder name breaks anywhere rather than scrolling sideways.
    Memo1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(72, 200, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &AboutBox::Button1Click);
    MakeModalWindow(*this, Button1);
    FormCreate(captions, workFolder);
}

// Each text is a line of the memo of its own, and each CR LF inside a text starts a new line. The
// word size keeps its hyphen (a non-breaking one), so a wrapped version line keeps "64-bit" whole.
void AboutBox::FormCreate(const CaptionTable& captions, const std::string& workFolder) {
    for (const std::string& part : AboutTexts(captions, workFolder)) {
        QString text = QString::fromStdString(part).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (part.rfind("VQ-SERVICE ", 0) == 0) text.replace(QStringLiteral("-bit"), QStringLiteral("\u2011bit"));
        Memo1->appendPlainText(text);
    }
}

void AboutBox::Button1Click() { accept(); }

}  // namespace vq
