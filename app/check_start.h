// --check-start: the program comes up without anyone at the screen, says which state it reached
// and ends, so an installation can be checked from a script.
#pragma once

#include "ui_common/prompts.h"

class MainWindow;

namespace vq {

// Shows no box: prints each on the standard error and answers it as its default button would
// (OK; No; a file dialog cancelled). A question whose default is Yes is answered No as well, and
// an offer's action is not taken: an unattended start opens no window.
class PrintedPrompts : public Prompts {
public:
    void show(std::u16string_view text, std::u16string_view title, MessageIcon icon) override;
    bool askYesNo(std::u16string_view text, std::u16string_view title, MessageIcon icon) override;
    QString openFileName(QWidget* parent, const QString& filter, const QString& folder) override;
    QString saveFileName(QWidget* parent, const QString& filter, const QString& folder) override;
};

// Once the supervisor's first tick is over, prints "local work: TITLE" or "with the VQ: TITLE"
// on the standard output and asks for the end of the program with 0 (the window's
// programEndRequested); after `limitMs` without either, with 1.
void ReportStartAndQuit(MainWindow& window, int limitMs = 20000);

}  // namespace vq
