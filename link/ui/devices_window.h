// "VQ Devices": the known VQs of vq_devices in the order they are tried, and a Bluetooth search
// to find, pair and add more. Every change is one edit of vq_devices as it is at that moment, and
// a change made from outside (vqtool, an editor) is shown within a second; TTY and TCP entries
// can be added and ordered when Bluetooth cannot be used. No call to BlueZ waits: the window
// goes on while BlueZ answers, and Stop or Escape end a search or a pairing at once.
#pragma once

#include <QDialog>
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <string>

#include "ui_common/prompts.h"
#include "lang/caption_table.h"
#include "link/bluez_adapter.h"
#include "link/known_devices_file.h"
#include "ui_common/first_show.h"

class QLabel;
class QLineEdit;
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
    ~DevicesWindow() override;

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

    // BlueZ's question while a pairing asks one (a PIN, a passkey, a confirmation), else null.
    QDialog* question = nullptr;
    QLineEdit* questionField = nullptr;  // the PIN or passkey; hidden for a confirmation
    QPushButton* questionOkButton = nullptr;

    bool searching() const;
    bool pairing() const { return pairing_; }
    // Whether BlueZ has answered the window's first look at it (until then, Search and Pair wait).
    bool bluetoothKnown() const { return bluetoothKnown_; }
    // Whether a look at BlueZ is under way.
    bool lookingAtBluetooth() const { return lookPending_; }
    // The text of a key, or its English text where the language file lacks it.
    QString text(const char* key) const;

public slots:
    void onSearch();
    // Ends a search or a pairing at once.
    void onStop();
    void onPair();
    void onAdd();
    void onAddAddress();
    void onRemove();
    void onMoveUp();
    void onMoveDown();
    void onPowerOn();
    // Shows vq_devices again when it changed from outside.
    void onCheckFile();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class WindowQuestions;
    // Looks at BlueZ without waiting, then shows its state and lists; `then` runs after that.
    void refresh(std::function<void()> then = {});
    void showBluetoothState();
    void showKnown(const QString& select = {});
    void showFound();
    void searchTick();
    void moveSelected(int step);
    // Adds an entry and shows the result; true when it was added.
    bool addEntry(const KnownDevice& device);
    void showEditFailure(DevicesEdit result);
    void message(const QString& text, MessageIcon icon);
    void setBusy(bool busy);
    QString selectedKnownName() const;
    int selectedKnown() const;
    void endSearch();

    // The pairing's road: BlueZ's questions, its outcome, and a paired device whose own name
    // cannot be a known VQ's.
    void ask(const PairingQuestion& asked);
    void showCode(const std::string& device, const std::string& code);
    void vqCancelled();
    void closeQuestion();
    void pairDone(PairOutcome outcome);
    void offerName(const std::string& address, const std::string& name, DevicesEdit why);

    const CaptionTable& captions_;
    Prompts& prompts_;
    BluezAdapter& bluez_;
    KnownDevicesFile file_;
    std::unique_ptr<PairingQuestions> questions_;
    BluezSnapshot bluezSeen_;
    bool bluetoothKnown_ = false;
    bool lookPending_ = false;
    std::vector<std::function<void()>> afterLook_;
    bool lookAgain_ = false;
    QTimer* searchTimer_ = nullptr;
    QTimer* fileTimer_ = nullptr;
    QElapsedTimer searchClock_;
    qint64 lastListing_ = -1000;
    unsigned searchGeneration_ = 0;
    bool pairing_ = false;
    std::string pairingName_, pairingAddress_;
    vq::FirstShow firstShow_;
};

}  // namespace vq
