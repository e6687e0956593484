// The visit of each test report the main window writes, archived on a worker thread: the window
// never waits for the archive, and the report never depends on it. What came of it is said
// without holding anyone up: a line in the report window while it is open, a set whose file
// changed since it was archived in a message that offers "Add to Archive...".
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <list>
#include <string>
#include <thread>

#include "archive/archive.h"
#include "lang/caption_table.h"
#include "measure/record.h"
#include "ui_common/prompts.h"

class QWidget;

namespace vq {

class ReportVisitArchiver : public QObject {
    Q_OBJECT
public:
    // `window` is the main window: the parent of what is said once the report window is gone.
    ReportVisitArchiver(const CaptionTable& captions, Prompts& prompts, QWidget* window);
    // Waits for the imports still running (each ends within the archive's lock wait).
    ~ReportVisitArchiver() override;

    // Shows a line where the user is looking (the report window); false when there is no such
    // place, and a message is shown instead for what must be said.
    std::function<bool(const QString& line)> showLine;

    // Starts archiving the visit of `setPath` in `workFolder`'s archive.
    void archiveVisit(const std::string& workFolder, const std::string& setPath, const WorkingValues& workingValues);
    // Imports not ended yet.
    int running() const { return static_cast<int>(workers_.size()); }

    // What is said of an import's result; empty when nothing is.
    static QString LineOf(const CaptionTable& captions, const ImportResult& result, const std::string& setPath,
                          const std::string& customer);

signals:
    // An import has ended and what was said of it (tests, and whoever follows the archive).
    void visitArchived(const QString& setPath, int outcome, const QString& line);

private:
    struct Ended {
        ImportResult result;
        std::string customer;
    };
    void finish(std::list<std::thread>::iterator worker, const std::string& workFolder, const std::string& setPath,
                const WorkingValues& workingValues, const Ended& ended);
    void offerAddToArchive(const QString& line, const std::string& workFolder, const std::string& setPath,
                           const WorkingValues& workingValues);

    const CaptionTable& captions_;
    Prompts& prompts_;
    QWidget* window_;
    std::list<std::thread> workers_;
};

}  // namespace vq
