// "VQ Devices": the known VQs of vq_devices in the order they are tried, and a Bluetooth search
// to find, pair and add more. Every change is written to vq_devices at once; TTY and TCP entries
// can be added and ordered when Bluetooth cannot be used.
#pragma once

#include <QDialog>
#include <QElapsedTimer>

#include <string>

#include "ui_common/prompts.h"
#include "lang/caption_table.h"
#include "link/bluez_adapter.h"
#include "link/known_devices_file.h"
#include "ui_common/first_show.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace vq {

class DevicesWindow : public QDialog {
    Q_OBJECT
public:
    // `devicesFile` is the working folder's vq_devices; `bluez` the adapter to search and pair with.
    DevicesWindow(const std::string& devicesFile, const CaptionTable& captions, Prompts& prompts,
                  BluezAdapter& bluez, QWidget* parent = nullptr);

    // How long Search runs.
    int searchSeconds = 15;

    QLabel* stateLabel = nullptr;
    QPushButton* powerOnButton = nullptr;
    QTreeWidget* knownList = nullptr;  // name, reached by, paired
    QPushButton* upButton = nullptr;
    QPushButton* downButton = nullptr;
    QPushButton* removeButton = nullptr;
    QPushButton* addAddressButton = nullptr;
    QTreeWidget* foundList = nullptr;  // name, address, signal, paired
    QPushButton* searchButton = nullptr;
    QPushButton* stopButton = nullptr;
    QProgressBar* searchProgress = nullptr;
    QPushButton* pairButton = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* closeButton = nullptr;

    bool searching() const;
    // The text of a key, or its English text where the language file lacks it.
    QString text(const char* key) const;

public slots:
    void onSearch();
    void onStop();
    void onPair();
    void onAdd();
    void onAddAddress();
    void onRemove();
    void onMoveUp();
    void onMoveDown();
    void onPowerOn();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showBluetoothState();
    void showKnown(int select = -1);
    void showFound();
    void searchTick();
    void moveSelected(int step);
    // Adds an entry and shows the result; true when it was added.
    bool addEntry(const KnownDevice& device);
    void showEditFailure(DevicesEdit result);
    void message(const QString& text, MessageIcon icon);
    void setBusy(bool busy);
    int selectedKnown() const;

    const CaptionTable& captions_;
    Prompts& prompts_;
    BluezAdapter& bluez_;
    KnownDevicesFile file_;
    BluezState state_ = BluezState::NoBus;
    QTimer* searchTimer_ = nullptr;
    QElapsedTimer searchClock_;
    qint64 lastListing_ = -1000;
    vq::FirstShow firstShow_;
};

}  // namespace vq
