// Every message box and file dialog of the windows goes through this seam, so tests can answer them.
#pragma once

#include <QString>

#include "lang/messages.h"

class QPrintDialog;
class QWidget;

namespace vq {

class Prompts : public Messages {
public:
    // An empty result means the user cancelled.
    virtual QString openFileName(QWidget* parent, const QString& filter, const QString& folder) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& filter, const QString& folder) = 0;
    // Shows the platform's print dialog, set up by the caller; true when the user accepted it.
    virtual bool execPrintDialog(QPrintDialog& dialog);
    // A line of text typed by the user into `text`, which comes with what to show at first; a
    // secret is not shown as it is typed. False when the user cancelled.
    virtual bool askText(QWidget* parent, const QString& title, const QString& label, bool secret, QString& text);
    // A message with two buttons, `actionText` (the default) and `closeText`; true when the user
    // chose the action. Without a box of its own (unattended prompts): the message alone, no.
    virtual bool offerAction(std::u16string_view text, std::u16string_view title, MessageIcon icon,
                             std::u16string_view actionText, std::u16string_view closeText);
    // A Yes/No question with Yes as the default, for an offer most users take; true for Yes.
    // Without a box of its own: askYesNo.
    virtual bool askYesNoDefaultYes(std::u16string_view text, std::u16string_view title, MessageIcon icon);
};

// The real boxes and dialogs.
class QtPrompts : public Prompts {
public:
    explicit QtPrompts(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    void show(std::u16string_view text, std::u16string_view title, MessageIcon icon) override;
    bool askYesNo(std::u16string_view text, std::u16string_view title, MessageIcon icon) override;
    bool offerAction(std::u16string_view text, std::u16string_view title, MessageIcon icon,
                     std::u16string_view actionText, std::u16string_view closeText) override;
    bool askYesNoDefaultYes(std::u16string_view text, std::u16string_view title, MessageIcon icon) override;
    QString openFileName(QWidget* parent, const QString& filter, const QString& folder) override;
    QString saveFileName(QWidget* parent, const QString& filter, const QString& folder) override;

private:
    QWidget* parent_ = nullptr;
};

inline QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace vq
