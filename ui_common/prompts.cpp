// Qt message boxes and file dialogs behind the Prompts seam.
#include "ui_common/prompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>

namespace vq {
namespace {

// There is no default case, so None and a value outside the enum both reach the last return and
// give a box without an icon.
QMessageBox::Icon ToQtIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

bool Prompts::execPrintDialog(QPrintDialog& dialog) { return dialog.exec() == QDialog::Accepted; }

// `text` is written only after the dialog was accepted; a cancel returns false and leaves the
// caller's string as it came in. An accepted empty line is still true, so callers tell the two
// apart by the result.
bool Prompts::askText(QWidget* parent, const QString& title, const QString& label, bool secret, QString& text) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(text);
    dialog.setTextEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
    if (dialog.exec() != QDialog::Accepted) return false;
    text = dialog.textValue();
    return true;
}

// The fallback drops both captions, since `show` has no place for them, and its constant false
// means the action is never taken without a choice by the user.
bool Prompts::offerAction(std::u16string_view text, std::u16string_view title, MessageIcon icon, std::u16string_view,
                          std::u16string_view) {
    show(text, title, icon);
    return false;
}

// The fallback has whatever default button the derived class's askYesNo gives; only an override
// can make it Yes.
bool Prompts::askYesNoDefaultYes(std::u16string_view text, std::u16string_view title, MessageIcon icon) {
    return askYesNo(text, title, icon);
}

void QtPrompts::show(std::u16string_view text, std::u16string_view title, MessageIcon icon) {
    QMessageBox box(ToQtIcon(icon), ToQString(title), ToQString(text), QMessageBox::Ok, parent_);
    // Texts carry file names and the VQ's and the server's words: never HTML.
    box.setTextFormat(Qt::PlainText);
    // exec() runs a nested event loop until the box is closed, so the box can live on the stack.
    box.exec();
}

bool QtPrompts::askYesNo(std::u16string_view text, std::u16string_view title, MessageIcon icon) {
    QMessageBox box(ToQtIcon(icon), ToQString(title), ToQString(text),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    box.setTextFormat(Qt::PlainText);
    // Enter pressed without reading declines; Escape also gives No, the only button with a reject
    // or no role.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool QtPrompts::offerAction(std::u16string_view text, std::u16string_view title, MessageIcon icon,
                            std::u16string_view actionText, std::u16string_view closeText) {
    QMessageBox box(ToQtIcon(icon), ToQString(title), ToQString(text), QMessageBox::NoButton, parent_);
    box.setTextFormat(Qt::PlainText);
    QPushButton* action = box.addButton(ToQString(actionText), QMessageBox::AcceptRole);
    QPushButton* close = box.addButton(ToQString(closeText), QMessageBox::RejectRole);
    box.setDefaultButton(action);
    // Escape and the title bar's close count as `close`, so they return false.
    box.setEscapeButton(close);
    box.exec();
    // With custom buttons exec() returns no StandardButton value to test, so the clicked button
    // itself is compared.
    return box.clickedButton() == action;
}

bool QtPrompts::askYesNoDefaultYes(std::u16string_view text, std::u16string_view title, MessageIcon icon) {
    QMessageBox box(ToQtIcon(icon), ToQString(title), ToQString(text), QMessageBox::Yes | QMessageBox::No, parent_);
    box.setTextFormat(Qt::PlainText);
    // Only Enter differs from askYesNo: Escape still answers No.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

// The dialog belongs to the `parent` passed in, not to `parent_`, which serves the message boxes
// alone.
QString QtPrompts::openFileName(QWidget* parent, const QString& filter, const QString& folder) {
    return QFileDialog::getOpenFileName(parent, QString(), folder, filter);
}

QString QtPrompts::saveFileName(QWidget* parent, const QString& filter, const QString& folder) {
    // An existing file's name comes back without an overwrite question, so the caller has to deal
    // with that case before writing.
    return QFileDialog::getSaveFileName(parent, QString(), folder, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

}  // namespace vq
