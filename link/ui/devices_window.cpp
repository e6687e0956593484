// The devices window: the known list with its order, the search with its progress, pairing with
// the PIN asked in a dialog, and the state of Bluetooth in words.
#include "link/ui/devices_window.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstring>
#include <optional>

#include "ui_common/modal_window.h"

namespace vq {

namespace {

struct DefaultText {
    const char* key;
    const char* english;
};

// The English texts of this window, for a language file that lacks them.
const DefaultText kDefaults[] = {
    {"Devices_Window_Caption", "VQ Devices"},
    {"Devices_Known_Caption", "Known VQs, Tried in This Order"},
    {"Devices_Found_Caption", "Found by the Bluetooth Search"},
    {"Devices_Name_Column", "Name"},
    {"Devices_Endpoint_Column", "Reached by"},
    {"Devices_Paired_Column", "Paired"},
    {"Devices_Address_Column", "Address"},
    {"Devices_Signal_Column", "Signal"},
    {"Devices_Bluetooth", "Bluetooth"},
    {"Devices_Yes", "yes"},
    {"Devices_No", "no"},
    {"Devices_Not_Known", "not known to BlueZ"},
    {"Devices_Search_Button", "Search"},
    {"Devices_Stop_Button", "Stop"},
    {"Devices_Pair_Button", "Pair"},
    {"Devices_Add_Button", "Add"},
    {"Devices_Remove_Button", "Remove"},
    {"Devices_Up_Button", "Up"},
    {"Devices_Down_Button", "Down"},
    {"Devices_Add_Address_Button", "Add by Address..."},
    {"Devices_Close_Button", "Close"},
    {"Devices_Power_On_Button", "Switch Bluetooth On"},
    {"Devices_State_Ready", "Bluetooth is ready. Switch the VQ on, keep it near, and press Search."},
    {"Devices_State_No_Bus",
     "The system bus cannot be reached, so Bluetooth cannot be used. VQs on a serial port or a TCP bridge still work."},
    {"Devices_State_No_Service",
     "The Bluetooth service is not running. Start it (systemctl start bluetooth) and open this window again. "
     "VQs on a serial port or a TCP bridge still work."},
    {"Devices_State_No_Adapter",
     "This computer has no Bluetooth adapter. Plug one in, or add a VQ on a serial port or a TCP bridge with "
     "\"Add by Address...\"."},
    {"Devices_State_Powered_Off", "Bluetooth is switched off. Switch it on to search for VQs and pair them."},
    {"Devices_Power_On_Question", "Switch Bluetooth on now?"},
    {"Devices_Power_On_Failed", "Bluetooth could not be switched on:"},
    {"Devices_Searching", "Searching... Switch the VQ on and keep it near."},
    {"Devices_Search_Failed", "The search could not start:"},
    {"Devices_Pick_Found", "Pick a device in the list of found devices first."},
    {"Devices_Pin_Prompt", "Type the PIN of"},
    {"Devices_Passkey_Prompt", "Type the passkey shown by"},
    {"Devices_Confirm_Prompt", "Does the VQ show this passkey?"},
    {"Devices_Allow_Prompt", "Pair with this device?"},
    {"Devices_Display_Prompt", "Type this code on the VQ:"},
    {"Devices_Pair_Done", "Paired, and added to the known VQs:"},
    {"Devices_Wrong_Pin", "The VQ refused the PIN. Pair again and type the PIN of the VQ."},
    {"Devices_Pair_Declined", "The pairing was cancelled."},
    {"Devices_Pair_No_Device", "BlueZ no longer knows this device. Search again with the VQ switched on."},
    {"Devices_Pair_Failed", "The pairing failed:"},
    {"Devices_Name_Prompt", "Name of the VQ (up to 23 characters):"},
    {"Devices_Endpoint_Prompt",
     "Address of the VQ: a serial port (/dev/rfcomm0, /dev/ttyUSB0) or a TCP bridge (tcp:HOST:PORT):"},
    {"Devices_Edit_Empty_Name", "The name is empty."},
    {"Devices_Edit_Too_Long", "The name is longer than 23 characters."},
    {"Devices_Edit_Not_Allowed",
     "The name may not hold \"=\" or control characters, start with \"#\" or end with a blank."},
    {"Devices_Edit_Bad_Endpoint", "The address is neither /dev/... nor tcp:HOST:PORT (port 1 to 65535)."},
    {"Devices_Edit_Full", "The list holds 40 VQs already. Remove one first."},
    {"Devices_Edit_Listed", "A VQ of that name is in the list already."},
    {"Devices_Edit_Cannot_Read", "vq_devices cannot be read, so it is not changed:"},
    {"Devices_Edit_Cannot_Write", "vq_devices cannot be written (is it read-only?). Nothing was changed:"},
};

QString Q(const std::string& text) { return QString::fromStdString(text); }

// BlueZ's questions, put to the user in dialogs of the window.
class WindowAgent : public PairingAgent {
public:
    WindowAgent(DevicesWindow& window, Prompts& prompts) : window_(window), prompts_(prompts) {}

    std::optional<std::string> pinCode(const std::string& device) override { return ask("Devices_Pin_Prompt", device); }
    std::optional<uint32_t> passkey(const std::string& device) override {
        const std::optional<std::string> typed = ask("Devices_Passkey_Prompt", device);
        bool number = false;
        const uint32_t value = typed ? Q(*typed).toUInt(&number) : 0;
        if (!number || value > 999999) return std::nullopt;
        return value;
    }
    bool confirm(const std::string& device, std::optional<uint32_t> passkey) override {
        QString question = window_.text(passkey ? "Devices_Confirm_Prompt" : "Devices_Allow_Prompt") + "\r\n" + Q(device);
        if (passkey) question += QStringLiteral(": %1").arg(*passkey, 6, 10, QLatin1Char('0'));
        return prompts_.askYesNo(question.toStdU16String(), window_.text("Devices_Window_Caption").toStdU16String(),
                                 MessageIcon::Question);
    }

    void display(const std::string& device, const std::string& code) override {
        const QString shown = window_.text("Devices_Display_Prompt") + "\r\n" + Q(device) + ": " + Q(code);
        prompts_.show(shown.toStdU16String(), window_.text("Devices_Window_Caption").toStdU16String(),
                      MessageIcon::Information);
    }

private:
    // The answer goes to BlueZ only; the dialog's copy is overwritten before it goes.
    std::optional<std::string> ask(const char* key, const std::string& device) {
        QString typed;
        const bool given = prompts_.askText(&window_, window_.text("Devices_Window_Caption"),
                                            window_.text(key) + " " + Q(device) + ":", true, typed);
        if (!given || typed.isEmpty()) return std::nullopt;
        std::string answer = typed.toStdString();
        typed.fill(QChar(u'\0'));
        return answer;
    }

    DevicesWindow& window_;
    Prompts& prompts_;
};

QTreeWidget* MakeList(QWidget* parent, const QStringList& columns) {
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setColumnCount(static_cast<int>(columns.size()));
    list->setHeaderLabels(columns);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list->header()->setStretchLastSection(true);
    return list;
}

}  // namespace

DevicesWindow::DevicesWindow(const std::string& devicesFile, const CaptionTable& captions, Prompts& prompts,
                             BluezAdapter& bluez, QWidget* parent)
    : QDialog(parent), captions_(captions), prompts_(prompts), bluez_(bluez), file_(devicesFile) {
    setObjectName(QStringLiteral("DevicesWindow"));
    setWindowTitle(text("Devices_Window_Caption"));
    resize(760, 560);
    // One grid: both lists in the first column, their buttons in the second, equally wide.
    auto* layout = new QGridLayout(this);
    layout->setColumnStretch(0, 1);
    stateLabel = new QLabel(this);
    stateLabel->setWordWrap(true);
    stateLabel->setMinimumHeight(2 * stateLabel->fontMetrics().lineSpacing());
    powerOnButton = new QPushButton(text("Devices_Power_On_Button"), this);
    // Hidden, it still holds the button column as wide, so the buttons do not move.
    QSizePolicy keepWidth = powerOnButton->sizePolicy();
    keepWidth.setRetainSizeWhenHidden(true);
    powerOnButton->setSizePolicy(keepWidth);
    layout->addWidget(stateLabel, 0, 0);
    layout->addWidget(powerOnButton, 0, 1, Qt::AlignTop);

    auto buttonColumn = [](std::initializer_list<QPushButton*> buttons) {
        auto* column = new QVBoxLayout;
        for (QPushButton* b : buttons) column->addWidget(b);
        column->addStretch(1);
        return column;
    };
    auto* knownLabel = new QLabel(text("Devices_Known_Caption"), this);
    layout->addWidget(knownLabel, 1, 0, 1, 2);
    knownList = MakeList(this, {text("Devices_Name_Column"), text("Devices_Endpoint_Column"), text("Devices_Paired_Column")});
    knownList->setAccessibleName(knownLabel->text());  // for a screen reader
    upButton = new QPushButton(text("Devices_Up_Button"), this);
    downButton = new QPushButton(text("Devices_Down_Button"), this);
    removeButton = new QPushButton(text("Devices_Remove_Button"), this);
    addAddressButton = new QPushButton(text("Devices_Add_Address_Button"), this);
    layout->addWidget(knownList, 2, 0);
    layout->addLayout(buttonColumn({upButton, downButton, removeButton, addAddressButton}), 2, 1);

    auto* foundLabel = new QLabel(text("Devices_Found_Caption"), this);
    layout->addWidget(foundLabel, 3, 0, 1, 2);
    foundList = MakeList(this, {text("Devices_Name_Column"), text("Devices_Address_Column"), text("Devices_Signal_Column"),
                                text("Devices_Paired_Column")});
    foundList->setAccessibleName(foundLabel->text());
    searchButton = new QPushButton(text("Devices_Search_Button"), this);
    stopButton = new QPushButton(text("Devices_Stop_Button"), this);
    pairButton = new QPushButton(text("Devices_Pair_Button"), this);
    addButton = new QPushButton(text("Devices_Add_Button"), this);
    layout->addWidget(foundList, 4, 0);
    layout->addLayout(buttonColumn({searchButton, stopButton, pairButton, addButton}), 4, 1);

    searchProgress = new QProgressBar(this);
    searchProgress->setTextVisible(false);
    searchProgress->setRange(0, 1000);
    searchProgress->setValue(0);
    layout->addWidget(searchProgress, 5, 0);
    closeButton = new QPushButton(text("Devices_Close_Button"), this);
    layout->addWidget(closeButton, 5, 1);
    layout->setRowStretch(2, 1);
    layout->setRowStretch(4, 1);

    searchTimer_ = new QTimer(this);
    searchTimer_->setInterval(200);
    connect(searchTimer_, &QTimer::timeout, this, &DevicesWindow::searchTick);
    connect(searchButton, &QPushButton::clicked, this, &DevicesWindow::onSearch);
    connect(stopButton, &QPushButton::clicked, this, &DevicesWindow::onStop);
    connect(pairButton, &QPushButton::clicked, this, &DevicesWindow::onPair);
    connect(addButton, &QPushButton::clicked, this, &DevicesWindow::onAdd);
    connect(addAddressButton, &QPushButton::clicked, this, &DevicesWindow::onAddAddress);
    connect(removeButton, &QPushButton::clicked, this, &DevicesWindow::onRemove);
    connect(upButton, &QPushButton::clicked, this, &DevicesWindow::onMoveUp);
    connect(downButton, &QPushButton::clicked, this, &DevicesWindow::onMoveDown);
    connect(powerOnButton, &QPushButton::clicked, this, &DevicesWindow::onPowerOn);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    stopButton->setEnabled(false);
    // Enter searches, where a new VQ is first found; Escape closes, as Close does.
    MakeModalWindow(*this, searchButton);
}

QString DevicesWindow::text(const char* key) const {
    const std::u16string found = LookupCaption(captions_, std::string_view(key));
    if (!found.empty()) return ToQString(found);
    for (const DefaultText& d : kDefaults) {
        if (std::strcmp(d.key, key) == 0) return QString::fromUtf8(d.english);
    }
    return {};
}

void DevicesWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    firstShow_.run([this] {
        showBluetoothState();
        showKnown();
        showFound();
    });
}

bool DevicesWindow::searching() const { return searchTimer_->isActive(); }

void DevicesWindow::message(const QString& shown, MessageIcon icon) {
    prompts_.show(shown.toStdU16String(), text("Devices_Window_Caption").toStdU16String(), icon);
}

void DevicesWindow::showBluetoothState() {
    state_ = bluez_.state();
    const char* key = "Devices_State_Ready";
    switch (state_) {
        case BluezState::Ready: break;
        case BluezState::NoBus: key = "Devices_State_No_Bus"; break;
        case BluezState::NoService: key = "Devices_State_No_Service"; break;
        case BluezState::NoAdapter: key = "Devices_State_No_Adapter"; break;
        case BluezState::PoweredOff: key = "Devices_State_Powered_Off"; break;
    }
    stateLabel->setText(text(key));
    powerOnButton->setVisible(state_ == BluezState::PoweredOff);
    setBusy(false);
}

void DevicesWindow::setBusy(bool busy) {
    const bool ready = state_ == BluezState::Ready;
    const bool running = searching();
    searchButton->setEnabled(!busy && ready && !running);
    stopButton->setEnabled(!busy && running);
    pairButton->setEnabled(!busy && ready);
    addButton->setEnabled(!busy);
    for (QPushButton* b : {upButton, downButton, removeButton, addAddressButton, closeButton, powerOnButton})
        b->setEnabled(!busy);
}

void DevicesWindow::showKnown(int select) {
    std::vector<BluezDevice> known;
    const bool bluezAnswered = state_ == BluezState::Ready || state_ == BluezState::PoweredOff ? bluez_.devices(known) : false;
    knownList->clear();
    for (const KnownDevice& d : file_.devices()) {
        QString paired = QStringLiteral("-");
        if (d.endpoint.empty()) {
            paired = bluezAnswered ? text("Devices_Not_Known") : QStringLiteral("?");
            for (const BluezDevice& k : known) {
                if (SameDeviceName(k.name, d.name)) paired = text(k.paired ? "Devices_Yes" : "Devices_No");
            }
        }
        new QTreeWidgetItem(knownList, {Q(d.name), d.endpoint.empty() ? text("Devices_Bluetooth") : Q(d.endpoint), paired});
    }
    if (select >= 0 && select < knownList->topLevelItemCount())
        knownList->setCurrentItem(knownList->topLevelItem(select));
}

void DevicesWindow::showFound() {
    std::vector<BluezDevice> found;
    if (state_ == BluezState::Ready) bluez_.devices(found);
    SortFoundDevices(found);
    const QTreeWidgetItem* current = foundList->currentItem();
    const QString selected = current ? current->text(1) : QString();
    foundList->clear();
    for (const BluezDevice& d : found) {
        const QString signal = d.rssi ? QStringLiteral("%1 dBm").arg(*d.rssi) : QStringLiteral("-");
        auto* item = new QTreeWidgetItem(foundList, {Q(d.name), Q(d.address), signal, text(d.paired ? "Devices_Yes" : "Devices_No")});
        if (item->text(1) == selected) foundList->setCurrentItem(item);
    }
    if (!foundList->currentItem() && foundList->topLevelItemCount() > 0)
        foundList->setCurrentItem(foundList->topLevelItem(0));
}

void DevicesWindow::onSearch() {
    if (searching()) return;
    if (!bluez_.startDiscovery()) {
        message(text("Devices_Search_Failed") + "\r\n" + Q(bluez_.lastError()), MessageIcon::Error);
        showBluetoothState();
        return;
    }
    stateLabel->setText(text("Devices_Searching"));
    searchClock_.start();
    lastListing_ = -1000;
    searchProgress->setValue(0);
    searchTimer_->start();
    setBusy(false);
}

void DevicesWindow::searchTick() {
    const qint64 elapsed = searchClock_.elapsed();
    const qint64 total = static_cast<qint64>(searchSeconds) * 1000;
    searchProgress->setValue(static_cast<int>(std::min<qint64>(1000, elapsed * 1000 / std::max<qint64>(1, total))));
    if (elapsed - lastListing_ >= 1000) {
        lastListing_ = elapsed;
        showFound();
    }
    if (elapsed >= total) onStop();
}

void DevicesWindow::onStop() {
    if (!searching()) return;
    searchTimer_->stop();
    bluez_.stopDiscovery();
    searchProgress->setValue(1000);
    showFound();
    showBluetoothState();
}

void DevicesWindow::done(int result) {
    // The discovery ends with the window, however it closes.
    onStop();
    QDialog::done(result);
}

void DevicesWindow::onPowerOn() {
    if (!prompts_.askYesNo(text("Devices_Power_On_Question").toStdU16String(),
                           text("Devices_Window_Caption").toStdU16String(), MessageIcon::Question))
        return;
    if (!bluez_.powerOn()) message(text("Devices_Power_On_Failed") + "\r\n" + Q(bluez_.lastError()), MessageIcon::Error);
    showBluetoothState();
    showKnown(selectedKnown());
    showFound();
}

void DevicesWindow::onPair() {
    const QTreeWidgetItem* item = foundList->currentItem();
    if (!item) {
        message(text("Devices_Pick_Found"), MessageIcon::Information);
        return;
    }
    const std::string name = item->text(0).toStdString();
    const std::string address = item->text(1).toStdString();
    // A discovery running beside a pairing slows it down: the search ends first.
    onStop();
    // BlueZ asks while it pairs; the window repaints meanwhile, its buttons wait.
    setBusy(true);
    WindowAgent agent(*this, prompts_);
    const PairOutcome outcome = bluez_.pair(address, agent);
    setBusy(false);
    QString said;
    MessageIcon icon = MessageIcon::Error;
    switch (outcome) {
        case PairOutcome::Paired:
        case PairOutcome::AlreadyPaired: {
            bluez_.setTrusted(address);
            bool listed = false;
            for (const KnownDevice& d : file_.devices()) listed = listed || (d.endpoint.empty() && SameDeviceName(d.name, name));
            if (!listed && !addEntry({name, ""})) break;  // addEntry said why
            said = text("Devices_Pair_Done") + "\r\n" + Q(name);
            icon = MessageIcon::Information;
            break;
        }
        case PairOutcome::WrongPin: said = text("Devices_Wrong_Pin"); break;
        case PairOutcome::Declined:
            said = text("Devices_Pair_Declined");
            icon = MessageIcon::Information;
            break;
        case PairOutcome::NotReady: said = text("Devices_State_Powered_Off"); break;
        case PairOutcome::NoSuchDevice: said = text("Devices_Pair_No_Device"); break;
        case PairOutcome::NoEventLoop:
        case PairOutcome::Failed: said = text("Devices_Pair_Failed") + "\r\n" + Q(bluez_.lastError()); break;
    }
    // The lists show the outcome before the message about it.
    showBluetoothState();
    showKnown(selectedKnown());
    showFound();
    if (!said.isEmpty()) message(said, icon);
}

void DevicesWindow::onAdd() {
    QString name;
    if (const QTreeWidgetItem* item = foundList->currentItem()) {
        name = item->text(0);
    } else if (!prompts_.askText(this, text("Devices_Window_Caption"), text("Devices_Name_Prompt"), false, name)) {
        return;
    }
    addEntry({name.trimmed().toStdString(), ""});
}

void DevicesWindow::onAddAddress() {
    QString endpoint = QStringLiteral("tcp:");
    if (!prompts_.askText(this, text("Devices_Window_Caption"), text("Devices_Endpoint_Prompt"), false, endpoint)) return;
    endpoint = endpoint.trimmed();
    if (!ValidDeviceEndpoint(endpoint.toStdString())) {
        showEditFailure(DevicesEdit::BadEndpoint);
        return;
    }
    QString name = Q(DeviceForArgument(endpoint.toStdString(), {}).name);
    if (!prompts_.askText(this, text("Devices_Window_Caption"), text("Devices_Name_Prompt"), false, name)) return;
    addEntry({name.trimmed().toStdString(), endpoint.toStdString()});
}

bool DevicesWindow::addEntry(const KnownDevice& device) {
    const DevicesEdit result = file_.add(device);
    if (result != DevicesEdit::Ok) {
        showEditFailure(result);
        showKnown(selectedKnown());
        return false;
    }
    showKnown(static_cast<int>(file_.devices().size()) - 1);
    return true;
}

int DevicesWindow::selectedKnown() const {
    QTreeWidgetItem* item = knownList->currentItem();
    return item ? knownList->indexOfTopLevelItem(item) : -1;
}

void DevicesWindow::onRemove() {
    const int index = selectedKnown();
    if (index < 0) return;
    const DevicesEdit result = file_.remove(static_cast<std::size_t>(index));
    if (result != DevicesEdit::Ok) showEditFailure(result);
    showKnown(std::min(index, static_cast<int>(file_.devices().size()) - 1));
}

void DevicesWindow::onMoveUp() { moveSelected(-1); }
void DevicesWindow::onMoveDown() { moveSelected(1); }

void DevicesWindow::moveSelected(int step) {
    const int index = selectedKnown();
    if (index < 0) return;
    const DevicesEdit result = file_.move(static_cast<std::size_t>(index), step);
    if (result == DevicesEdit::NoSuchEntry) return;  // already first or last
    if (result != DevicesEdit::Ok) {
        showEditFailure(result);
        showKnown(index);
        return;
    }
    showKnown(index + step);
}

void DevicesWindow::showEditFailure(DevicesEdit result) {
    const char* key = "Devices_Edit_Cannot_Write";
    switch (result) {
        case DevicesEdit::EmptyName: key = "Devices_Edit_Empty_Name"; break;
        case DevicesEdit::NameTooLong: key = "Devices_Edit_Too_Long"; break;
        case DevicesEdit::NameNotAllowed: key = "Devices_Edit_Not_Allowed"; break;
        case DevicesEdit::BadEndpoint: key = "Devices_Edit_Bad_Endpoint"; break;
        case DevicesEdit::ListFull: key = "Devices_Edit_Full"; break;
        case DevicesEdit::AlreadyListed: key = "Devices_Edit_Listed"; break;
        case DevicesEdit::CannotRead: key = "Devices_Edit_Cannot_Read"; break;
        case DevicesEdit::Ok:
        case DevicesEdit::NoSuchEntry:
        case DevicesEdit::CannotWrite: break;
    }
    QString shown = text(key);
    if (result == DevicesEdit::CannotRead || result == DevicesEdit::CannotWrite)
        shown += "\r\n" + Q(file_.path()) + ": " + QString::fromLocal8Bit(std::strerror(file_.lastError()));
    message(shown, MessageIcon::Error);
}

}  // namespace vq
