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
    aboutText = new QPlainTextEdit(this);
    aboutText->setObjectName(QStringLiteral("aboutText"));
    aboutText->setGeometry(24, 8, 185, 186);
    aboutText->setReadOnly(true);
    aboutText->setAccessibleName(QStringLiteral("VQ-SERVICE"));  // the program's lines, for a screen reader
    // A long folder name breaks anywhere rather than scrolling sideways.
    aboutText->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    aboutText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setGeometry(72, 200, 75, 25);
    connect(okButton, &QPushButton::clicked, this, &AboutBox::onOk);
    MakeModalWindow(*this, okButton);
    fillText(captions, workFolder);
}

// Each text is a line of the memo of its own, and each CR LF inside a text starts a new line. The
// word size keeps its hyphen (a non-breaking one), so a wrapped version line keeps "64-bit" whole.
void AboutBox::fillText(const CaptionTable& captions, const std::string& workFolder) {
    for (const std::string& part : AboutTexts(captions, workFolder)) {
        QString text = QString::fromStdString(part).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (part.rfind("VQ-SERVICE ", 0) == 0) text.replace(QStringLiteral("-bit"), QStringLiteral("\u2011bit"));
        aboutText->appendPlainText(text);
    }
}

void AboutBox::onOk() { accept(); }

}  // namespace vq
