// The visit of a written test report, archived off the window thread, and what is said of it.
#include "archive/ui/report_visit_archiver.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "archive/report_visit.h"
#include "archive/ui/add_to_archive.h"
#include "archive/ui/farms_window.h"
#include "print/report_info.h"

namespace vq {

namespace {

QString Title(const CaptionTable& captions) {
    return FarmsText(captions, "Form1_Add_To_Archive_Caption").remove(QLatin1Char('&')).remove(QStringLiteral("...")).trimmed();
}

// Where a message goes: over the modal window the user is in (the report window), else over
// the main window.
QWidget* MessageParent(QWidget* window) {
    QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal : window;
}

}  // namespace

ReportVisitArchiver::ReportVisitArchiver(const CaptionTable& captions, Prompts& prompts, QWidget* window)
    : QObject(window), captions_(captions), prompts_(prompts), window_(window) {
    setObjectName(QStringLiteral("reportVisitArchiver"));
}

ReportVisitArchiver::~ReportVisitArchiver() {
    // The workers hold nothing of this object but its address for their last, queued call,
    // which is dropped with the object.
    for (std::thread& worker : workers_) worker.join();
}

void ReportVisitArchiver::archiveVisit(const std::string& workFolder, const std::string& setPath,
                                       const WorkingValues& workingValues) {
    // A live result has no set file, so no visit.
    if (setPath.empty()) return;
    workers_.emplace_back();
    const auto worker = std::prev(workers_.end());
    *worker = std::thread([this, worker, workFolder, setPath, workingValues] {
        Ended ended;
        ended.result = ArchiveReportVisit(workFolder, setPath, workingValues);
        if (ended.result.outcome == ImportOutcome::Added || ended.result.outcome == ImportOutcome::Updated ||
            ended.result.outcome == ImportOutcome::Moved) {
            ReportInfo info;
            ReadReportInfo(ReportInfoPath(setPath), info, ReportFields::Customer);
            ended.customer = ToUtf8(info.customer);
        }
        QMetaObject::invokeMethod(
            this, [this, worker, workFolder, setPath, workingValues, ended] { finish(worker, workFolder, setPath, workingValues, ended); },
            Qt::QueuedConnection);
    });
}

QString ReportVisitArchiver::LineOf(const CaptionTable& captions, const ImportResult& result, const std::string& setPath,
                                    const std::string& customer) {
    const QString path = QString::fromStdString(setPath);
    switch (result.outcome) {
    case ImportOutcome::Added:
        return FarmsText(captions, "Farms_Report_Added").arg(QString::fromStdString(customer).trimmed());
    case ImportOutcome::Updated:
    case ImportOutcome::Moved:
        return FarmsText(captions, "Farms_Report_Updated").arg(QString::fromStdString(customer).trimmed());
    case ImportOutcome::Changed: return FarmsText(captions, "Farms_Report_Changed");
    case ImportOutcome::NoCustomer: return FarmsText(captions, "Farms_Report_No_Customer");
    case ImportOutcome::SetUnreadable: return FarmsText(captions, "Farms_Unreadable") + " " + path;
    case ImportOutcome::EmptySet: return FarmsText(captions, "Farms_Empty") + " " + path;
    case ImportOutcome::Failed: break;
    }
    const char* key = result.status == ArchiveStatus::Locked        ? "Farms_Locked"
                      : result.status == ArchiveStatus::Damaged     ? "Farms_Damaged_Open_Farms"
                      : result.status == ArchiveStatus::WriteFailed ? "Farms_Write_Failed"
                      : result.status == ArchiveStatus::TooNew      ? "Farms_Too_New"
                      : result.status == ArchiveStatus::CannotOpen  ? "Farms_Cannot_Open"
                                                                    : "Farms_Failed";
    QString line = FarmsText(captions, "Farms_Report_Not_Archived") + " " + FarmsText(captions, key);
    if (!result.detail.empty() && (result.status == ArchiveStatus::Failed || result.status == ArchiveStatus::CannotOpen))
        line += " " + QString::fromStdString(result.detail);
    return line;
}

void ReportVisitArchiver::finish(std::list<std::thread>::iterator worker, const std::string& workFolder,
                                 const std::string& setPath, const WorkingValues& workingValues, const Ended& ended) {
    worker->join();  // its last act was the call that brought us here
    workers_.erase(worker);
    const ImportOutcome outcome = ended.result.outcome;
    const QString line = LineOf(captions_, ended.result, setPath, ended.customer);
    const bool shown = showLine && showLine(line);
    if (outcome == ImportOutcome::Changed) {
        offerAddToArchive(line, workFolder, setPath, workingValues);
    } else if (!shown && outcome != ImportOutcome::Added && outcome != ImportOutcome::Updated &&
               outcome != ImportOutcome::Moved) {
        // The report window is gone: what went wrong still reaches the user, in a box that
        // waits for no answer.
        auto* box = new QMessageBox(QMessageBox::Warning, Title(captions_), line + "\n" + QString::fromStdString(setPath),
                                    QMessageBox::Close, MessageParent(window_));
        box->setObjectName(QStringLiteral("reportArchiveMessage"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
    }
    emit visitArchived(QString::fromStdString(setPath), static_cast<int>(outcome), line);
}

void ReportVisitArchiver::offerAddToArchive(const QString& line, const std::string& workFolder, const std::string& setPath,
                                            const WorkingValues& workingValues) {
    // Never re-imported on its own: the user decides, with "Add to Archive...", which asks
    // before it replaces the archived visit.
    auto* box = new QMessageBox(QMessageBox::Warning, Title(captions_), line + "\n" + QString::fromStdString(setPath),
                                QMessageBox::NoButton, MessageParent(window_));
    box->setObjectName(QStringLiteral("reportArchiveChangedMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    QPushButton* add = box->addButton(FarmsText(captions_, "Form1_Add_To_Archive_Caption"), QMessageBox::ActionRole);
    add->setObjectName(QStringLiteral("addToArchiveButton"));
    box->addButton(FarmsText(captions_, "Farms_Close_Button"), QMessageBox::RejectRole);
    connect(add, &QPushButton::clicked, this, [this, workFolder, setPath, workingValues] {
        AddSetToArchive(MessageParent(window_), workFolder, setPath, captions_, prompts_, workingValues);
    });
    box->show();
}

}  // namespace vq
