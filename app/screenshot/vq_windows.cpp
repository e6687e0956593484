// vq-windows: pictures of every window of the program in the current folder's language, for
// checking by eye that the texts fit. It opens the main window as vq-service does (local work, or
// with the VQ of the folder's vq_devices), opens a set, and saves the main window, its menus, the
// export, criteria, save-as, help and devices windows, a few message boxes and a file dialog. It checks nothing.
//
//   vq-windows OUTPUT-FOLDER SET.meas
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "ui_common/prompts.h"
#include "app/screenshot/screenshot_support.h"
#include "app/main_window.h"
#include "link/bluez_adapter.h"
#include "link/ui/devices_window.h"
#include "lang/ui/about_box.h"
#include "measure/ui/save_as_dialog.h"
#include "measure/ui/csv_export_dialog.h"
#include "measure/ui/criteria_dialog.h"
#include "print/ui/test_report_window.h"

using vq::screenshot::Settle;
using vq::screenshot::WaitUntil;

namespace {

// Set once in main, before the first picture, and read by Save and SaveScreen. The folder has to
// exist already, because QPixmap::save does not create one.
QString g_out;

// Waits before grabbing because callers pass widgets shown a moment earlier. The grab renders the
// widget itself, so the window frame and anything lying over it are left out.
void Save(QWidget* widget, const char* name) {
    Settle(150);
    const QString path = g_out + "/" + name + ".png";
    widget->grab().save(path, "PNG");
    std::printf("%s\n", path.toLocal8Bit().constData());
}

// The whole screen, for windows whose frame or position matter.
void SaveScreen(const char* name) {
    Settle(150);
    const QString path = g_out + "/" + name + ".png";
    // Window id 0 stands for the whole screen, so frames and overlapping windows are in this
    // picture, unlike in Save.
    QGuiApplication::primaryScreen()->grabWindow(0).save(path, "PNG");
    std::printf("%s\n", path.toLocal8Bit().constData());
}

void SaveMenu(QMenu* menu, const QPoint& at, const char* name) {
    // popup returns at once, where exec would wait for a choice, so the menu is still open when
    // Save grabs it. Hiding it afterwards keeps it out of the next pictures.
    menu->popup(at);
    Save(menu, name);
    menu->hide();
}

void SaveMessage(const std::u16string& text, const std::u16string& title, QMessageBox::Icon icon,
                 QMessageBox::StandardButtons buttons, const char* name) {
    // Shown with show rather than exec, so nobody has to answer it; the box goes away when the
    // function returns.
    QMessageBox box(icon, vq::ToQString(title), vq::ToQString(text), buttons);
    box.show();
    Save(&box, name);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: vq-windows OUTPUT-FOLDER SET.meas\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    const QString setPath = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();

    // Declared before the window that takes it by reference, so it is destroyed after that window.
    vq::screenshot::ScreenshotPrompts prompts(setPath);
    auto form = std::make_unique<MainWindow>(prompts);
    form->show();
    if (form->startupResult() != StartupResult::Ready) return 1;
    // Both conditions are needed: before the first tick no sequence runs yet, and the supervisor
    // marks the first tick done before its connection attempt starts.
    if (!WaitUntil([&] { return !form->supervisor().sequenceRunning() && form->supervisor().firstTickDone(); },
                   30000)) {
        std::fprintf(stderr, "vq-windows: the supervisor did not start\n");
        return 1;
    }
    Settle(300);
    // Read once after the start-up and used to choose file names, so a local run and a connected
    // run into one folder keep separate main window pictures, such as main_local_set.png and
    // main_connected_set.png. The menus and dialogs have one name each, and a second run replaces
    // them.
    const bool connected = form->device.connected == 1;
    SaveScreen(connected ? "main_connected_start" : "main_local_start");

    form->ratingSwitchBox->setChecked(true);
    form->openSetFile();
    // Called directly once the set is open, so the handler runs with the switch checked and the
    // records in place.
    form->onRatingSwitched();
    Settle(300);
    Save(form.get(), connected ? "main_connected_set" : "main_local_set");
    SaveScreen(connected ? "screen_connected_set" : "screen_local_set");

    // The point just under the menu bar at the window's left edge, in screen coordinates as popup
    // expects. With the window's contents at (100, 50) and a bar 24 high it is (100, 74).
    const QPoint corner = form->mapToGlobal(QPoint(0, form->menuBar()->height()));
    SaveMenu(form->vqMenu, corner, "menu_vq");
    SaveMenu(form->vqResultsMenu, corner, "menu_vq_results");
    SaveMenu(form->pcMenu, corner, "menu_pc");
    SaveMenu(form->pcResultsMenu, corner, "menu_pc_results");
    SaveMenu(form->helpMenu, corner, "menu_help");
    Save(form->menuBar(), "menubar");

    {
        // Each dialog lives in its own block, so it is gone before the next one opens. Being
        // destroyed first, it also leaves its parent's child list, and the main window does not
        // delete it again.
        vq::CsvExportDialog window(form->set, true, form->wv, form->captions, prompts, form.get());
        window.show();
        Save(&window, "csv_export_dialog");
    }
    {
        vq::CriteriaDialog window(form->wv, form->set, form->captions, prompts, {}, form.get());
        window.show();
        Save(&window, "criteria_dialog");
    }
    {
        vq::AboutBox window(form->captions, QDir::currentPath().toStdString(), form.get());
        window.show();
        Save(&window, "about_box");
    }
    {
        // The help window over the page of the language (from the folder, or the installed one),
        // then with a word found.
        form->onHelpIndex();
        // Without a help window both help pictures are skipped and the run goes on.
        if (vq::HelpWindow* help = form->helpWindow()) {
            Save(help, "help_window");
            help->findField->setText(QStringLiteral("kryteria"));
            help->findText(false);
            Save(help, "help_window_found");
            help->close();
        }
    }
    {
        // Marked before the dialog is built on the set. The mark is not taken back, so the report
        // window further down gets it too.
        form->set.marked[0] = 1;
        vq::SaveAsDialog window(form->set, form->captions, prompts, form.get());
        window.show();
        Save(&window, "save_as_dialog");
    }
    {
        // The devices window on the folder's vq_devices and the system's BlueZ, as it is here.
        vq::BluezAdapter bluez;
        vq::DevicesWindow window("vq_devices", form->captions, prompts, bluez, form.get());
        window.show();
        Save(&window, "devices");
    }
    {
        // The device name and version are fixed samples, so the report's heading does not depend
        // on a connected VQ.
        vq::TestReportWindow window({form->set, form->wv, form->captions, prompts, form->print, ".",
                            vq::InstrumentText(form->captions, "VQ-DEMO", "4.80"), form->font()},
                           form.get());
        window.show();
        Save(&window, "test_report_window");
        window.onlyMarkedBox->setChecked(false);
        window.chartsBox->setChecked(true);
        window.onNextPage();
        Save(&window, "test_report_window_page2");
        while (window.nextButton->isEnabled()) window.onNextPage();
        // The loop above has stopped at the page where the next button is disabled, so this is the
        // last page with the charts switched on.
        Save(&window, "test_report_window_charts");
        window.reject();
    }
    auto text = [&](const char* key) { return vq::LookupCaption(form->captions, key); };
    // The same text and title the supervisor shows when its first connection fails; the next box
    // repeats the one for a lost link.
    SaveMessage(text("Form1_Not_commited_List_Caption"), text("Form1_Attention_Local_Caption"),
                QMessageBox::Critical, QMessageBox::Ok, "msg_local");
    SaveMessage(text("Form1_Break_Connection_Caption"), text("Form1_Attention"), QMessageBox::Critical,
                QMessageBox::Ok, "msg_lost");
    SaveMessage(text("Form14_File_Exist_Caption"), text("Form1_Attention_Caption"), QMessageBox::Question,
                QMessageBox::Yes | QMessageBox::No, "msg_exists");
    SaveMessage(text("Form1_Delete_Make_Sure_Caption"), text("Form1_Attention_Caption"), QMessageBox::Question,
                QMessageBox::Yes | QMessageBox::No, "msg_delete");
    // A made-up result with a fixed count and file name, giving a two-line text; no files are
    // saved for it.
    SaveMessage(text("Form14_Saved_To_Caption") + u" 3 " + text("Form14_Files_Caption") + u"\r\nobora (  1).meas",
                text("Form15_OK_Caption"), QMessageBox::Information, QMessageBox::Ok, "msg_saved");
    {
        QFileDialog dialog(form.get(), QString(), QFileInfo(setPath).absolutePath(),
                           vq::ToQString(text("Form1_Measurements_Caption")) + " (*.meas)");
        // A native dialog is drawn outside Qt and could not be grabbed as a widget, so Qt's own is
        // chosen before it is shown.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.show();
        Save(&dialog, "filedialog");
    }
    form->close();
    return 0;
}
