// The about box: version and word size, the makers, the e-mail address and the working folder.
#pragma once

#include <QDialog>

#include <string>

#include "lang/caption_table.h"

class QPlainTextEdit;
class QPushButton;

namespace vq {

class AboutBox : public QDialog {
    Q_OBJECT
public:
    // Title and texts in the language of `captions`.
    AboutBox(const CaptionTable& captions, const std::string& workFolder, QWidget* parent = nullptr);

    QPlainTextEdit* aboutText = nullptr;
    QPushButton* okButton = nullptr;

public slots:
    void onOk();

private:
    void fillText(const CaptionTable& captions, const std::string& workFolder);
};

}  // namespace vq
