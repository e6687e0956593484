// The language chooser: one radio item a language file; picking an item applies it at once,
// "Anuluj" brings back the language in force when the chooser opened.
#pragma once

#include <QDialog>

#include <string>

#include "ui_common/prompts.h"
#include "lang/caption_table.h"
#include "ui_common/first_show.h"

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QScrollArea;

namespace vq {

// What the chooser needs of the main window.
class LanguageHost {
public:
    virtual ~LanguageHost() = default;
    // A language was loaded: flag, captions, the title by its rule.
    virtual void languageApplied() = 0;
    virtual void restartSupervisor() = 0;
    // The language file could not be loaded; the message was shown and the program must end.
    virtual void languageMissing() = 0;
};

class LanguageChooser : public QDialog {
    Q_OBJECT
public:
    LanguageChooser(CaptionTable& captions, Prompts& prompts, LanguageHost& host, QWidget* parent = nullptr);

    QGroupBox* languageGroup = nullptr;
    // Holds languageGroup when its items would not fit on the screen (made then, else none).
    QScrollArea* languageScrollArea = nullptr;
    QButtonGroup* languageItems = nullptr;  // the group's items, in list order
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* applyButton = nullptr;  // hidden: picking is applying

    int itemIndex() const;
    QString itemCaption(int index) const;
    int columns() const { return columns_; }

public slots:
    void onActivate();
    void onLanguagePicked();
    void onOk();
    void onCancel();
    void onApply();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void captionSelf();
    void layoutItems();
    void selectLanguage(const std::string& name);

    CaptionTable& captions_;
    Prompts& prompts_;
    LanguageHost& host_;
    CaptionTable atOpening_;
    int columns_ = 1;
    vq::FirstShow firstShow_;
};

}  // namespace vq
