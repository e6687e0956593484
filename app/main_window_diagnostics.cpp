// MainWindow's "Save Diagnostic Log..." in the VQ menu: the device session's diagnostic log (the
// link log with time stamps and the last exchanged bytes) into a text file the user picks, for
// support. Secrets never reach it: the log masks every one it was given.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>

#include "app/main_window.h"

using vq::ToQString;

void MainWindow::createDiagnosticLogItem() {
    saveDiagnosticLogAction = vqMenu->addAction(QStringLiteral("Save Diagnostic Log..."));
    saveDiagnosticLogAction->setObjectName(QStringLiteral("saveDiagnosticLogAction"));
    connect(saveDiagnosticLogAction, &QAction::triggered, this, &MainWindow::onSaveDiagnosticLog);
    saveDiagnosticLogAction->setEnabled(false);
}

void MainWindow::captionDiagnosticLogItem() {
    saveDiagnosticLogAction->setText(ToQString(text("Form1_Save_Diagnostic_Log_Caption")));
}

void MainWindow::onSaveDiagnosticLog() {
    if (!session_->enabledCommands().has(vq::UserCommand::SaveDiagnosticLog)) return;
    const QString path = prompts_.saveFileName(this, ToQString(text("Form1_Diagnostic_Log_Filter")),
                                              QDir::current().filePath(QStringLiteral("vq-diagnostic-log.txt")));
    if (path.isEmpty()) return;
    const std::string program = "VQ-SERVICE " + QCoreApplication::applicationVersion().toStdString();
    const bool written = session_->diagnostics().write(path.toStdString(), program);
    const std::u16string where = path.toStdU16String();
    if (written)
        prompts_.show(text("Form1_Diagnostic_Log_Saved_Caption") + u"\r\n" + where, text("Form1_Info_Caption"),
                      vq::MessageIcon::Information);
    else
        prompts_.show(text("Form1_Diagnostic_Log_Not_Saved_Caption") + u"\r\n" + where, text("Form1_Attention_Caption"),
                      vq::MessageIcon::Error);
}
