// "Add to Archive..." for the set open in the main window: the customer asked when its report
// file names none, the import on a worker thread under a progress box, the outcome in words.
#include <QProgressDialog>

#include <atomic>
#include <filesystem>
#include <thread>

#include "archive/ui/add_to_archive.h"
#include "archive/ui/farms_window.h"
#include "print/report_info.h"
#include "ui_common/ui_wait.h"

namespace vq {

namespace {

// The import off the window thread; the window's events go on until it has ended.
ImportResult ImportWaiting(QWidget* parent, const std::string& archivePath, ImportRequest request, const QString& caption,
                           const QString& label) {
    // The worker writes these locals by reference and the loop below reads them, so they are
    // atomic and have to outlive the thread.
    std::atomic<int> done{0}, total{0};
    std::atomic<bool> finished{false};
    ImportResult result;
    // The request came by value, so this callback, which points at this call's counters, never
    // reaches the caller's copy. A second import with the same request gets a callback of its own.
    // The total is stored after the count, so a reader that sees a total also finds a count.
    request.progress = [&](int d, int t) {
        done = d;
        total = t;
    };
    // A null button text leaves the box without a Cancel button, and the range 0 to 0 shows a busy
    // bar until the first total arrives.
    QProgressDialog progress(label, QString(), 0, 0, parent);
    progress.setWindowTitle(caption);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    // Without these two the box would reset and hide itself on reaching the maximum, although the
    // import may still be finishing.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // The archive is opened and closed inside the thread. If the opening fails, the status is kept
    // and the outcome is set by hand, since importSet, which otherwise fills the whole result, is
    // not called.
    std::thread worker([&] {
        Archive archive;
        result.status = archive.open(archivePath);
        if (result.status == ArchiveStatus::Ok) {
            result = archive.importSet(request);
        } else {
            result.outcome = ImportOutcome::Failed;
            result.detail = archive.lastError();
        }
        finished = true;
    });
    while (!finished) {
        WaitLettingTimersTick(20);
        if (total > 0) {
            progress.setMaximum(total);
            progress.setValue(done);
        }
    }
    // The join makes the plain `result` readable here and ends the thread's use of this function's
    // locals.
    worker.join();
    return result;
}

}  // namespace

void AddSetToArchive(QWidget* parent, const std::string& workFolder, const std::string& setPath,
                     const CaptionTable& captions, Prompts& prompts, const WorkingValues& workingValues) {
    // The menu text doubles as the message title: "Add to &Archive..." becomes "Add to Archive".
    const QString caption = FarmsText(captions, "Form1_Add_To_Archive_Caption").remove(QLatin1Char('&')).remove(QStringLiteral("...")).trimmed();
    auto say = [&](const char* key, MessageIcon icon) {
        prompts.show((FarmsText(captions, key) + "\r\n" + QString::fromStdString(setPath)).toStdU16String(),
                     caption.toStdU16String(), icon);
    };
    ImportRequest request;
    request.setPath = setPath;
    request.workingValues = workingValues;
    ReportInfo info;
    ReadReportInfo(ReportInfoPath(setPath), info, ReportFields::Customer);
    if (QString::fromStdU16String(info.customer).trimmed().isEmpty()) {
        QString customer;
        // Cancelling and a blank answer both leave here without a message, before the archive has
        // been touched.
        if (!prompts.askText(parent, caption, FarmsText(captions, "Farms_Customer_Prompt"), false, customer) ||
            customer.trimmed().isEmpty())
            return;
        request.customer = customer.trimmed().toStdString();
    }
    const std::string archivePath = (std::filesystem::path(workFolder) / kArchiveFile).string();
    ImportResult result = ImportWaiting(parent, archivePath, request, caption, FarmsText(captions, "Farms_Importing"));
    if (result.outcome == ImportOutcome::Changed &&
        prompts.askYesNo((FarmsText(captions, "Farms_Changed_Question") + "\r\n" + QString::fromStdString(setPath))
                             .toStdU16String(),
                         caption.toStdU16String(), MessageIcon::Question)) {
        // The same request goes round again with the customer already in it, so that question is
        // not repeated. On a refusal the outcome stays Changed, which the switch passes over
        // silently.
        request.replaceChanged = true;
        result = ImportWaiting(parent, archivePath, request, caption, FarmsText(captions, "Farms_Importing"));
    }
    switch (result.outcome) {
        case ImportOutcome::Added: say("Farms_Added", MessageIcon::Information); break;
        case ImportOutcome::Updated: say("Farms_Updated", MessageIcon::Information); break;
        case ImportOutcome::Moved: say("Farms_Moved", MessageIcon::Information); break;
        case ImportOutcome::Changed: break;  // declined: the archived visit stays as it was
        case ImportOutcome::NoCustomer: say("Farms_No_Customer", MessageIcon::Warning); break;
        case ImportOutcome::SetUnreadable: say("Farms_Unreadable", MessageIcon::Error); break;
        case ImportOutcome::EmptySet: say("Farms_Empty", MessageIcon::Error); break;
        case ImportOutcome::Failed: {
            const char* key = result.status == ArchiveStatus::Locked        ? "Farms_Locked"
                              : result.status == ArchiveStatus::Damaged     ? "Farms_Damaged_Open_Farms"
                              : result.status == ArchiveStatus::WriteFailed ? "Farms_Write_Failed"
                              : result.status == ArchiveStatus::TooNew      ? "Farms_Too_New"
                                                                            : "Farms_Failed";
            QString shown = FarmsText(captions, key);
            // The detail is added for these two statuses; the other texts stand by themselves.
            if (!result.detail.empty() && (result.status == ArchiveStatus::Failed || result.status == ArchiveStatus::CannotOpen))
                shown += "\r\n" + QString::fromStdString(result.detail);
            prompts.show(shown.toStdU16String(), caption.toStdU16String(), MessageIcon::Error);
            break;
        }
    }
}

}  // namespace vq
