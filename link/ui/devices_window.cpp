// The devices window: the known list with its order, the search with its progress, pairing with
// the PIN asked in a dialog, and the state of Bluetooth in words.
#include "link/ui/devices_window.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstring>
#include <optional>

#include "base/file_problem.h"
#include "link/bluez_replies.h"
#include "ui_common/modal_window.h"

namespace vq {

namespace {

// The English texts of this window, for a language file that lacks them.
const DefaultCaption kDefaults[] = {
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
    {"Devices_Edit_Cannot_Write", "vq_devices cannot be written. Nothing was changed:"},
    {"Devices_State_Looking", "Asking the Bluetooth service..."},
    {"Devices_State_No_Answer",
     "The Bluetooth service does not answer. Wait a little, or restart it (systemctl restart bluetooth). "
     "VQs on a serial port or a TCP bridge still work."},
    {"Devices_Pairing", "Pairing with"},
    {"Devices_Pair_Stopped", "The pairing was stopped."},
    {"Devices_Pair_Vq_Cancelled", "The VQ cancelled the pairing."},
    {"Devices_Pin_Rule", "The PIN has 1 to 16 characters."},
    {"Devices_Paired_Name_Refused", "Paired with %1, but its Bluetooth name cannot be the name of a known VQ:"},
    {"Devices_Paired_Name_Offer", "Type the name to add it under (up to 23 characters):"},
    {"Devices_Paired_Not_Added", "The device is paired, but it was not added to the known VQs:"},
};

// The bytes are read as UTF-8, the same encoding toStdString writes, so a name put in a list cell
// comes back with the same bytes when a handler reads the cell.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// A flat table of rows without branches, one row selected at a time: the handlers work on the
// list's current row and have no notion of several.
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

// BlueZ's questions, put to the user by the window. The adapter calls them while it handles
// BlueZ's call; the window acts on them from its own event loop, right after.
class WindowQuestions : public PairingQuestions {
public:
    // The window creates and owns this object, so the plain pointer stays good as long as the
    // object itself.
    explicit WindowQuestions(DevicesWindow& window) : window_(&window) {}
    // The question is captured by value: the lambda runs after this call has returned, when the
    // adapter's own object may be gone.
    void ask(const PairingQuestion& asked) override {
        later([asked](DevicesWindow& w) { w.ask(asked); });
    }
    void display(const std::string& device, const std::string& code) override {
        later([device, code](DevicesWindow& w) { w.showCode(device, code); });
    }
    void cancelled() override {
        later([](DevicesWindow& w) { w.vqCancelled(); });
    }

private:
    // Queues the action on the window's event loop and returns at once, so the adapter is not held
    // up by a dialog. Qt drops a queued call whose context object is destroyed, and the QPointer
    // guards the action itself.
    void later(std::function<void(DevicesWindow&)> action) {
        QPointer<DevicesWindow> window = window_;
        QMetaObject::invokeMethod(window_, [window, action] { if (window) action(*window); }, Qt::QueuedConnection);
    }
    DevicesWindow* window_;
};

// Builds the widgets and their connections but starts no timer and asks BlueZ nothing: that waits
// for showEvent, so a window made and not shown causes no Bluetooth traffic.
DevicesWindow::DevicesWindow(const std::string& devicesFile, const CaptionTable& captions, Prompts& prompts,
                             BluezAdapter& bluez, QWidget* parent)
    : QDialog(parent), captions_(captions), prompts_(prompts), bluez_(bluez), file_(devicesFile),
      questions_(std::make_unique<WindowQuestions>(*this)) {
    setObjectName(QStringLiteral("DevicesWindow"));
    setWindowTitle(text("Devices_Window_Caption"));
    resize(760, 560);
    // One grid: both lists in the first column, their buttons in the second, equally wide.
    auto* layout = new QGridLayout(this);
    layout->setColumnStretch(0, 1);
    stateLabel = new QLabel(this);
    stateLabel->setWordWrap(true);
    // Room for two lines is kept even when the text needs one, so a change between short and
    // longer states does not shift the lists below.
    stateLabel->setMinimumHeight(2 * stateLabel->fontMetrics().lineSpacing());
    powerOnButton = new QPushButton(text("Devices_Power_On_Button"), this);
    // Hidden, it still holds the button column as wide, so the buttons do not move.
    QSizePolicy keepWidth = powerOnButton->sizePolicy();
    keepWidth.setRetainSizeWhenHidden(true);
    powerOnButton->setSizePolicy(keepWidth);
    layout->addWidget(stateLabel, 0, 0);
    layout->addWidget(powerOnButton, 0, 1, Qt::AlignTop);

    // The stretch at the end keeps the buttons at the top, beside the first rows of their list.
    // The column has no parent until addLayout takes it over; the buttons belong to the window
    // from the start.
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
    // Progress is counted in thousandths of the search time; searchTick does the scaling.
    searchProgress->setRange(0, 1000);
    searchProgress->setValue(0);
    layout->addWidget(searchProgress, 5, 0);
    closeButton = new QPushButton(text("Devices_Close_Button"), this);
    layout->addWidget(closeButton, 5, 1);
    // Both list rows have the same stretch, so extra height is shared equally between the known
    // and the found devices.
    layout->setRowStretch(2, 1);
    layout->setRowStretch(4, 1);

    searchTimer_ = new QTimer(this);
    // The timer does double duty: its ticks move the bar five times a second, and its being active
    // is what searching() reports. Starting or stopping it therefore changes the window's state,
    // and setBusy has to follow.
    searchTimer_->setInterval(200);
    connect(searchTimer_, &QTimer::timeout, this, &DevicesWindow::searchTick);
    // vq_devices is looked at every second (and when the window is activated): a change made
    // from outside is shown, so that what the window shows is what the next edit changes.
    fileTimer_ = new QTimer(this);
    fileTimer_->setInterval(1000);
    connect(fileTimer_, &QTimer::timeout, this, &DevicesWindow::onCheckFile);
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
    stateLabel->setText(text("Devices_State_Looking"));
    powerOnButton->setVisible(false);
    // Sets the buttons for the time before the first answer: Search and Pair need a look that
    // reported Ready, while editing the known list needs no Bluetooth.
    setBusy(false);
    // Enter searches, where a new VQ is first found; Escape closes, as Close does.
    MakeModalWindow(*this, searchButton);
}

// A window closed through done() has stopped both already; this serves one that is destroyed
// without it, for instance together with its parent. The adapter is called directly because onStop
// would also touch the widgets and begin a new look.
DevicesWindow::~DevicesWindow() {
    // Nothing the adapter still holds may call back into a window that is gone.
    if (pairing_) bluez_.cancelPair();
    if (searching()) bluez_.stopDiscoveryNow();
}

QString DevicesWindow::text(const char* key) const { return ToQString(LookupCaptionOr(captions_, key, kDefaults)); }

void DevicesWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    firstShow_.run([this] {
        // The known list comes from the file and can be shown before BlueZ answers; its Bluetooth
        // entries carry \"?\" in the paired column until the look begun below is in.
        showKnown();
        fileTimer_->start();
        refresh();
    });
}

void DevicesWindow::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Qt sends ActivationChange when the window loses activation as well as when it gains it,
    // hence the second test.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) onCheckFile();
}

void DevicesWindow::onCheckFile() {
    if (!file_.changedOnDisk()) return;
    // The selection is remembered by name, not by row: the change from outside may have moved the
    // entry, and showKnown clears the list. If the name is gone, nothing is selected afterwards.
    // Reloading and redrawing go together, because selectedKnown() hands a row number to file_ as
    // an index.
    const QString selected = selectedKnownName();
    file_.reload();
    showKnown(selected);
}

// There is no separate flag for a running search, so nothing can disagree with the timer.
bool DevicesWindow::searching() const { return searchTimer_->isActive(); }

void DevicesWindow::message(const QString& shown, MessageIcon icon) {
    prompts_.show(shown.toStdU16String(), text("Devices_Window_Caption").toStdU16String(), icon);
}

// Asks BlueZ for a fresh snapshot and redraws from it; `then` runs once that is done. Calls made
// during a look are merged: if three calls come in a row, the first starts a look, the other two
// set lookAgain_, and a single further look follows. The callbacks of all three run after that
// second one, in the order they were given.
void DevicesWindow::refresh(std::function<void()> then) {
    if (then) afterLook_.push_back(std::move(then));
    // One look at a time: a BlueZ that hangs gets no pile of calls.
    if (lookPending_) {
        lookAgain_ = true;
        return;
    }
    // Set before the call, so that even an answer delivered from within look() leaves the flag
    // cleared.
    lookPending_ = true;
    QPointer<DevicesWindow> self(this);
    bluez_.look([self](const BluezSnapshot& seen) {
        if (!self) return;
        DevicesWindow& w = *self;
        // Cleared before anything else can call refresh: while it is set, the repeat below would
        // just set lookAgain_ again and no look would start.
        w.lookPending_ = false;
        w.bluezSeen_ = seen;
        w.bluetoothKnown_ = true;
        // During a search or a pairing the label holds the searching text, the device being paired
        // or the code to type on the VQ, which a look once a second must not wipe out.
        if (!w.searching() && !w.pairing_) w.showBluetoothState();
        // This also ends the busy state that onPowerOn set, so a path that disables the buttons
        // has to lead to a refresh.
        w.setBusy(false);
        // The known list is redrawn too, though the file has not changed, because its paired
        // column is worked out from the snapshot. The selected name is read before showKnown
        // clears the rows.
        w.showKnown(w.selectedKnownName());
        w.showFound();
        if (w.lookAgain_) {
            w.lookAgain_ = false;
            w.refresh();
            return;  // what waits for the look runs after the newer one
        }
        std::vector<std::function<void()>> waiting;
        // The callbacks are moved to a local list first. One that asks for another refresh, or a
        // look answered while a callback is still showing a box, then neither disturbs this loop
        // nor runs a callback twice.
        waiting.swap(w.afterLook_);
        for (const std::function<void()>& f : waiting) {
            // Tested before each callback, since the window may have been destroyed during the
            // previous one.
            if (!self) return;
            f();
        }
    });
}

// Puts the text for the last snapshot in the label, over whatever stood there. A caller with a
// more specific text, such as onStop, sets it after this call.
void DevicesWindow::showBluetoothState() {
    const char* key = "Devices_State_Ready";
    if (!bluetoothKnown_) key = "Devices_State_Looking";
    else switch (bluezSeen_.state) {
        case BluezState::Ready: break;
        case BluezState::NoBus: key = "Devices_State_No_Bus"; break;
        // One state, two texts: a service that is there but does not answer needs patience or a
        // restart, one that is not running has to be started.
        case BluezState::NoService: key = bluezSeen_.noAnswer ? "Devices_State_No_Answer" : "Devices_State_No_Service"; break;
        case BluezState::NoAdapter: key = "Devices_State_No_Adapter"; break;
        case BluezState::PoweredOff: key = "Devices_State_Powered_Off"; break;
    }
    stateLabel->setText(text(key));
    powerOnButton->setVisible(bluetoothKnown_ && bluezSeen_.state == BluezState::PoweredOff);
}

// Works out every button afresh from the search, the pairing and the last snapshot, so it has to
// be called after any of these changes. `busy` is not stored: it holds until the next call,
// whoever makes it.
void DevicesWindow::setBusy(bool busy) {
    const bool ready = bluetoothKnown_ && bluezSeen_.state == BluezState::Ready;
    const bool running = searching();
    searchButton->setEnabled(!busy && ready && !running && !pairing_);
    // Stop does not depend on `busy`, and serves the search and the pairing alike.
    stopButton->setEnabled(running || pairing_);
    // Pair stays usable during a search, unlike Search itself: onPair ends the search before it
    // starts.
    pairButton->setEnabled(!busy && ready && !pairing_);
    // Add needs no Bluetooth: without a found device onAdd asks for a name.
    addButton->setEnabled(!busy);
    for (QPushButton* b : {upButton, downButton, removeButton, addAddressButton, closeButton, powerOnButton})
        b->setEnabled(!busy);
    closeButton->setEnabled(true);  // closing ends whatever runs
}

QString DevicesWindow::selectedKnownName() const {
    const QTreeWidgetItem* item = knownList->currentItem();
    // An empty string stands for no selection, and showKnown takes it the same way.
    return item ? item->text(0) : QString();
}

// Fills the list in the order of the file, one row an entry, so a row's number is its index in
// file_.devices(). The paired column shows \"-\" for an entry with an endpoint. A Bluetooth entry
// shows \"?\" while BlueZ has not answered, the not-known text when no device in the snapshot has
// its name, else yes or no.
void DevicesWindow::showKnown(const QString& select) {
    // Powered off counts as an answer here, so a name missing from the snapshot is reported as not
    // known and not as undecided.
    const bool bluezAnswered = bluetoothKnown_ && (bluezSeen_.state == BluezState::Ready || bluezSeen_.state == BluezState::PoweredOff);
    knownList->clear();
    for (const KnownDevice& d : file_.devices()) {
        QString paired = QStringLiteral("-");
        if (d.endpoint.empty()) {
            paired = bluezAnswered ? text("Devices_Not_Known") : QStringLiteral("?");
            for (const BluezDevice& k : bluezSeen_.devices) {
                if (SameDeviceName(k.name, d.name)) paired = text(k.paired ? "Devices_Yes" : "Devices_No");
            }
        }
        auto* item = new QTreeWidgetItem(knownList, {Q(d.name), d.endpoint.empty() ? text("Devices_Bluetooth") : Q(d.endpoint), paired});
        if (!select.isEmpty() && item->text(0) == select) knownList->setCurrentItem(item);
    }
}

// Shows devices while Bluetooth is Ready and an empty list in any other state. The vector is a
// copy, so sorting it leaves the snapshot's own order alone.
void DevicesWindow::showFound() {
    std::vector<BluezDevice> found;
    if (bluetoothKnown_ && bluezSeen_.state == BluezState::Ready) found = bluezSeen_.devices;
    SortFoundDevices(found);
    const QTreeWidgetItem* current = foundList->currentItem();
    // The selection is kept by address, column 1: two devices may share a name, and a device's
    // name may change while the search runs.
    const QString selected = current ? current->text(1) : QString();
    foundList->clear();
    for (const BluezDevice& d : found) {
        const QString signal = d.rssi ? QStringLiteral("%1 dBm").arg(*d.rssi) : QStringLiteral("-");
        auto* item = new QTreeWidgetItem(foundList, {Q(d.name), Q(d.address), signal, text(d.paired ? "Devices_Yes" : "Devices_No")});
        if (item->text(1) == selected) foundList->setCurrentItem(item);
    }
    // With no earlier selection to restore, the first row becomes the current one, so Pair has a
    // device to work on at once and onAdd asks for a typed name just when the list is empty.
    if (!foundList->currentItem() && foundList->topLevelItemCount() > 0)
        foundList->setCurrentItem(foundList->topLevelItem(0));
}

void DevicesWindow::onSearch() {
    if (searching() || pairing_ || !bluetoothKnown_ || bluezSeen_.state != BluezState::Ready) return;
    // The number ties the start's answer to this search. Say this search gets 1: endSearch makes
    // it 2 and the next search 3, so a late failure of the first, still holding 1, cannot end the
    // third's run.
    const unsigned generation = ++searchGeneration_;
    stateLabel->setText(text("Devices_Searching"));
    searchClock_.start();
    lastListing_ = 0;
    searchProgress->setValue(0);
    // Started before BlueZ is asked, so searching() is already true for setBusy below and for an
    // answer that comes at once.
    searchTimer_->start();
    setBusy(false);
    QPointer<DevicesWindow> self(this);
    bluez_.startDiscoveryAsync([self, generation](bool started) {
        // A successful start needs no action here, since the devices arrive through the looks of
        // searchTick. A failure is reported if its search is still the one running.
        if (!self || started || generation != self->searchGeneration_ || !self->searching()) return;
        self->endSearch();
        self->message(self->text("Devices_Search_Failed") + "\r\n" + Q(self->bluez_.lastError()), MessageIcon::Error);
        self->refresh();
    });
}

void DevicesWindow::searchTick() {
    const qint64 elapsed = searchClock_.elapsed();
    const qint64 total = static_cast<qint64>(searchSeconds) * 1000;
    // Elapsed time in thousandths of the total: with a total of 20000 ms, 5000 ms gives 5000 *
    // 1000 / 20000 = 250. The inner max avoids a division by zero when searchSeconds is 0, the
    // outer min holds a late tick at 1000.
    searchProgress->setValue(static_cast<int>(std::min<qint64>(1000, elapsed * 1000 / std::max<qint64>(1, total))));
    // Ticks come every 200 ms but BlueZ is asked about once a second, counted from the tick that
    // last asked.
    if (elapsed - lastListing_ >= 1000) {
        lastListing_ = elapsed;
        refresh();
    }
    // onStop and not endSearch, because it also takes a last look at the devices found.
    if (elapsed >= total) onStop();
}

// Does nothing when no search runs, so callers need not ask first. It begins no look itself: a
// caller that wants the lists brought up to date calls refresh afterwards.
void DevicesWindow::endSearch() {
    if (!searching()) return;
    // First of all, since setBusy below reads searching() from the timer.
    searchTimer_->stop();
    // Makes the answer of a start still under way out of date, so a stopped search cannot report a
    // failure.
    ++searchGeneration_;
    bluez_.stopDiscoveryNow();
    searchProgress->setValue(1000);
    showBluetoothState();
    setBusy(false);
}

// Ends a pairing or a search. The two do not overlap: onSearch refuses during a pairing, and
// onPair ends the search before it sets pairing_.
void DevicesWindow::onStop() {
    if (pairing_) {
        bluez_.cancelPair();
        // With the flag down, a pairDone, ask or showCode already queued returns at its first line
        // and cannot bring the ended pairing back.
        pairing_ = false;
        closeQuestion();
        showBluetoothState();
        // After showBluetoothState, which sets the power button right but writes its own text in
        // the label.
        stateLabel->setText(text("Devices_Pair_Stopped"));
        setBusy(false);
        refresh();
    }
    if (searching()) {
        endSearch();
        refresh();
    }
}

// Close, Escape and the window's close button all reach QDialog::done, so the cleanup stands in
// this one place.
void DevicesWindow::done(int result) {
    // The discovery and a pairing end with the window, however it closes.
    onStop();
    fileTimer_->stop();
    QDialog::done(result);
}

void DevicesWindow::onPowerOn() {
    if (!prompts_.askYesNo(text("Devices_Power_On_Question").toStdU16String(),
                           text("Devices_Window_Caption").toStdU16String(), MessageIcon::Question))
        return;
    // The buttons other than Close, and Stop if something runs, stay off until the look after the
    // attempt is answered. That is why the callback refreshes after a failure as well.
    setBusy(true);
    QPointer<DevicesWindow> self(this);
    bluez_.powerOnAsync([self](bool switchedOn) {
        if (!self) return;
        // The error text is taken now, before the look makes calls of its own that could change
        // lastError().
        const QString failure = switchedOn ? QString() : self->text("Devices_Power_On_Failed") + "\r\n" + Q(self->bluez_.lastError());
        self->refresh([self, failure] {
            if (self && !failure.isEmpty()) self->message(failure, MessageIcon::Error);
        });
    });
}

void DevicesWindow::onPair() {
    if (pairing_) return;
    const QTreeWidgetItem* item = foundList->currentItem();
    if (!item) {
        message(text("Devices_Pick_Found"), MessageIcon::Information);
        return;
    }
    // Name and address are copied from the row, because a refresh during the pairing deletes the
    // list's items and pairDone still needs both.
    pairingName_ = item->text(0).toStdString();
    pairingAddress_ = item->text(1).toStdString();
    // A discovery running beside a pairing slows it down: the search ends first.
    endSearch();
    // Set before startPair: ask and showCode ignore whatever comes while it is false. It also
    // follows endSearch, whose state text the next line replaces.
    pairing_ = true;
    stateLabel->setText(text("Devices_Pairing") + " " + Q(pairingName_) + " (" + Q(pairingAddress_) + ")...");
    setBusy(false);
    QPointer<DevicesWindow> self(this);
    bluez_.startPair(pairingAddress_, *questions_, [self](PairOutcome outcome) {
        // Acted on from the window's loop, not inside the adapter's handling of BlueZ's answer.
        QMetaObject::invokeMethod(
            self, [self, outcome] { if (self) self->pairDone(outcome); }, Qt::QueuedConnection);
    });
}

// Opens the dialog for one question and returns without waiting; the answer goes to BlueZ from the
// handler of the finished signal. A question still open is withdrawn unanswered, so at most one is
// shown.
void DevicesWindow::ask(const PairingQuestion& asked) {
    if (!pairing_) return;
    closeQuestion();
    question = new QDialog(this);
    question->setObjectName(QStringLiteral("PairingQuestion"));
    question->setWindowTitle(text("Devices_Window_Caption"));
    question->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(question);
    auto* label = new QLabel(question);
    label->setWordWrap(true);
    layout->addWidget(label);
    // The field is made for every kind of question and hidden where nothing is typed; the finished
    // handler goes by that to decide whether there is a text to send.
    questionField = new QLineEdit(question);
    layout->addWidget(questionField);
    auto* rule = new QLabel(question);
    layout->addWidget(rule);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, question);
    layout->addWidget(buttons);
    questionOkButton = buttons->button(QDialogButtonBox::Ok);
    const QString device = Q(asked.device);
    switch (asked.kind) {
        case PairingQuestion::Kind::Pin:
            label->setText(text("Devices_Pin_Prompt") + " " + device + ":");
            rule->setText(text("Devices_Pin_Rule"));
            questionField->setEchoMode(QLineEdit::Password);
            questionField->setMaxLength(static_cast<int>(kMaxPinLength));
            // Off from the start, since textChanged does not fire for a field that is still empty.
            // After that IsValidPin decides at each change.
            questionOkButton->setEnabled(false);
            connect(questionField, &QLineEdit::textChanged, questionOkButton,
                    [this](const QString& typed) { questionOkButton->setEnabled(IsValidPin(typed.toStdString())); });
            break;
        case PairingQuestion::Kind::Passkey:
            label->setText(text("Devices_Passkey_Prompt") + " " + device + ":");
            rule->hide();
            // The validator lets through nothing but up to six digits, yet it allows the field to
            // be empty while typing, so OK is switched by the emptiness alone.
            questionField->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,6}")), questionField));
            questionOkButton->setEnabled(false);
            connect(questionField, &QLineEdit::textChanged, questionOkButton,
                    [this](const QString& typed) { questionOkButton->setEnabled(!typed.isEmpty()); });
            break;
        case PairingQuestion::Kind::Confirm:
        case PairingQuestion::Kind::Authorize: {
            QString shown = text(asked.passkey ? "Devices_Confirm_Prompt" : "Devices_Allow_Prompt") + "\r\n" + device;
            // Padded with zeros to six digits, so 4711 is shown as 004711.
            if (asked.passkey) shown += QStringLiteral(": %1").arg(*asked.passkey, 6, 10, QLatin1Char('0'));
            label->setText(shown);
            questionField->hide();
            rule->hide();
            buttons->setStandardButtons(QDialogButtonBox::Yes | QDialogButtonBox::No);
            // setStandardButtons has deleted the OK button fetched earlier, so the pointer must be
            // set anew before anything uses it.
            questionOkButton = buttons->button(QDialogButtonBox::Yes);
            // Enter pressed without reading declines the pairing.
            buttons->button(QDialogButtonBox::No)->setDefault(true);
            break;
        }
    }
    label->setAccessibleName(label->text());
    questionField->setAccessibleName(label->text());
    connect(buttons, &QDialogButtonBox::accepted, question, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, question, &QDialog::reject);
    // Remembers which dialog the handler belongs to. closeQuestion and a newer ask change
    // `question`, and a dialog that is no longer the current one must not send an answer.
    QDialog* asking = question;
    connect(question, &QDialog::finished, this, [this, asking](int result) {
        if (asking != question) return;  // withdrawn
        PairingAnswer answer;
        // Cancel, No and Escape send an answer too, with `given` false, so BlueZ's question does
        // not stay open.
        answer.given = result == QDialog::Accepted;
        // isHidden() and not isVisible(): the dialog is already hidden when finished arrives,
        // which makes each child invisible, while isHidden() is true just for a field hidden on
        // purpose.
        if (answer.given && !questionField->isHidden()) answer.text = questionField->text().toStdString();
        // The typed PIN goes to BlueZ and nowhere else.
        questionField->setText(QString(questionField->text().size(), QChar(u'\0')));
        questionField->clear();
        // Cleared before the answer goes out: pairDone takes a question still set as a sign that
        // the VQ gave up before the user replied.
        question = nullptr;
        questionField = nullptr;
        questionOkButton = nullptr;
        // Not deleted directly, as this runs inside the dialog's own signal.
        asking->deleteLater();
        bluez_.answer(answer);
        std::fill(answer.text.begin(), answer.text.end(), '\0');
    });
    question->open();
    questionField->setFocus();
}

// Withdraws the open question without answering it; the callers end the pairing or put another
// question. The members are cleared before the dialog is hidden, so its finished handler, should
// it run, finds itself out of date.
void DevicesWindow::closeQuestion() {
    if (!question) return;
    QDialog* asked = question;
    question = nullptr;
    questionField = nullptr;
    questionOkButton = nullptr;
    asked->hide();
    asked->deleteLater();
}

void DevicesWindow::showCode(const std::string& device, const std::string& code) {
    if (!pairing_) return;
    // Shown in the window, so nothing waits for a box to be closed while the VQ is typed on.
    stateLabel->setText(text("Devices_Display_Prompt") + "\r\n" + Q(device) + ": " + Q(code));
}

void DevicesWindow::vqCancelled() {
    if (!pairing_) return;
    // The question goes at once; the pairing is over.
    bluez_.cancelPair();
    // The pairing's own outcome may still follow; with the flag down pairDone drops it, and the
    // user gets one message instead of two.
    pairing_ = false;
    closeQuestion();
    showBluetoothState();
    setBusy(false);
    // Capturing plain `this` is enough, because refresh tests that the window still exists before
    // it runs a callback.
    refresh([this] { message(text("Devices_Pair_Vq_Cancelled"), MessageIcon::Information); });
}

// Turns the outcome into a message or a follow-up step, and for a paired device makes sure it is
// in the known list. Both are held back until a fresh look has been drawn.
void DevicesWindow::pairDone(PairOutcome outcome) {
    if (!pairing_) return;
    pairing_ = false;
    // BlueZ ended the pairing while its question was still open: the VQ gave up (its Cancel to
    // our agent may come after the Pair's answer).
    const bool stillAsked = question != nullptr;
    // Has to come after stillAsked is read, since it clears `question`.
    closeQuestion();
    // Copies, because the callbacks below run later, when another onPair may have changed the
    // members.
    const std::string name = pairingName_, address = pairingAddress_;
    // Left empty when there is nothing to add here: addEntry has shown its own failure, or
    // offerName will do the talking.
    QString said;
    MessageIcon icon = MessageIcon::Error;
    std::function<void()> after;
    switch (outcome) {
        case PairOutcome::Paired:
        case PairOutcome::AlreadyPaired: {
            // Done for an already paired device as well, and whether or not the known list takes
            // the name.
            bluez_.setTrustedAsync(address);
            bool listed = false;
            // An entry with an endpoint does not count, even under the same name: it is reached by
            // a serial port or TCP and not through this pairing.
            for (const KnownDevice& d : file_.devices()) listed = listed || (d.endpoint.empty() && SameDeviceName(d.name, name));
            if (listed) {
                said = text("Devices_Pair_Done") + "\r\n" + Q(name);
                icon = MessageIcon::Information;
                break;
            }
            // Just these three results can be cured by another name for the same device. Any other
            // goes on to addEntry, which reports what the file refuses.
            const DevicesEdit check = file_.check({name, ""});
            if (check == DevicesEdit::EmptyName || check == DevicesEdit::NameTooLong || check == DevicesEdit::NameNotAllowed) {
                after = [this, address, name, check] { offerName(address, name, check); };
                break;
            }
            if (!addEntry({name, ""})) break;  // addEntry said why
            said = text("Devices_Pair_Done") + "\r\n" + Q(name);
            icon = MessageIcon::Information;
            break;
        }
        case PairOutcome::WrongPin: said = text("Devices_Wrong_Pin"); break;
        case PairOutcome::Declined:
            // When the user cancels, the finished handler has already cleared `question`, so the
            // plain cancelled text is used. A question still open means the end came from the VQ.
            said = text(stillAsked ? "Devices_Pair_Vq_Cancelled" : "Devices_Pair_Declined");
            icon = MessageIcon::Information;
            break;
        case PairOutcome::NotReady: said = text("Devices_State_Powered_Off"); break;
        case PairOutcome::NoSuchDevice: said = text("Devices_Pair_No_Device"); break;
        case PairOutcome::NoEventLoop:
        case PairOutcome::Failed: said = text("Devices_Pair_Failed") + "\r\n" + Q(bluez_.lastError()); break;
    }
    showBluetoothState();
    setBusy(false);
    // The lists show the outcome before the message about it.
    QPointer<DevicesWindow> self(this);
    refresh([self, said, icon, after] {
        if (!self) return;
        if (!said.isEmpty()) self->message(said, icon);
        if (after) after();
    });
}

// A device paired whose Bluetooth name is empty, too long or not allowed in vq_devices: it is
// paired (and trusted) already, so the user is told that and may give it a name to be added
// under, which becomes its alias in BlueZ, so that the link finds it by that name.
void DevicesWindow::offerName(const std::string& address, const std::string& name, DevicesEdit why) {
    const char* reason = why == DevicesEdit::EmptyName     ? "Devices_Edit_Empty_Name"
                         : why == DevicesEdit::NameTooLong ? "Devices_Edit_Too_Long"
                                                           : "Devices_Edit_Not_Allowed";
    // Offered: the name cut to what fits, else "VQ" and the address's last digits.
    QString offered;
    // Leaves out the characters a name may not hold. The steps after it remove outer blanks and
    // leading \"#\", so \"# A=B \" ends as \"AB\". The length is then measured in UTF-8 bytes and
    // not in characters: twelve \"ü\" count as 24.
    for (const QChar c : Q(name))
        if (c.unicode() >= 0x20 && c != QLatin1Char('=') && c.unicode() != 0x7F) offered += c;
    offered = offered.trimmed();
    while (offered.startsWith(QLatin1Char('#'))) offered = offered.mid(1).trimmed();
    while (offered.toUtf8().size() > static_cast<qsizetype>(kMaxDeviceName)) offered.chop(1);
    // Cutting may have left a blank at the end, which is not allowed in a name.
    offered = offered.trimmed();
    // An address ending in 4A:5B gives \"VQ 4A5B\".
    if (offered.isEmpty()) offered = QStringLiteral("VQ ") + Q(address).right(5).remove(QLatin1Char(':'));
    QString said = text("Devices_Paired_Name_Refused").arg(Q(address)) + " " + text(reason) + "\r\n" +
                   text("Devices_Paired_Name_Offer");
    // Asks until a name is accepted, the user cancels, or the file fails in a way that no other
    // name would cure.
    for (;;) {
        QString typed = offered;
        if (!prompts_.askText(this, text("Devices_Window_Caption"), said, false, typed)) {
            message(text("Devices_Paired_Not_Added") + "\r\n" + Q(address), MessageIcon::Information);
            return;
        }
        typed = typed.trimmed();
        const KnownDevice device{typed.toStdString(), ""};
        const DevicesEdit result = file_.add(device);
        if (result == DevicesEdit::Ok) {
            // The alias follows the successful edit, so a name the file refused is not given to
            // the device in BlueZ.
            bluez_.setAliasAsync(address, device.name);
            showKnown(typed);
            message(text("Devices_Pair_Done") + "\r\n" + typed, MessageIcon::Information);
            return;
        }
        showEditFailure(result);
        showKnown(selectedKnownName());
        if (result == DevicesEdit::CannotRead || result == DevicesEdit::CannotWrite || result == DevicesEdit::ListFull) return;
        // The refused name is offered for correction, in place of the first suggestion.
        offered = typed;
    }
}

void DevicesWindow::onAdd() {
    QString name;
    if (const QTreeWidgetItem* item = foundList->currentItem()) {
        name = item->text(0);
    } else if (!prompts_.askText(this, text("Devices_Window_Caption"), text("Devices_Name_Prompt"), false, name)) {
        return;
    }
    // The empty endpoint marks an entry reached by Bluetooth. Adding does not pair the device.
    addEntry({name.trimmed().toStdString(), ""});
}

void DevicesWindow::onAddAddress() {
    QString endpoint = QStringLiteral("tcp:");
    if (!prompts_.askText(this, text("Devices_Window_Caption"), text("Devices_Endpoint_Prompt"), false, endpoint)) return;
    endpoint = endpoint.trimmed();
    // Checked before the name is asked for, so nobody types a name for an address that will be
    // refused.
    if (!ValidDeviceEndpoint(endpoint.toStdString())) {
        showEditFailure(DevicesEdit::BadEndpoint);
        return;
    }
    // A suggestion made from the endpoint; the user may change it in the next dialog.
    QString name = Q(DeviceForArgument(endpoint.toStdString(), {}).name);
    if (!prompts_.askText(this, text("Devices_Window_Caption"), text("Devices_Name_Prompt"), false, name)) return;
    addEntry({name.trimmed().toStdString(), endpoint.toStdString()});
}

// On false the user has already been told why, so a caller adds no message of its own. Either way
// the list is redrawn, which keeps its rows in step with file_.devices().
bool DevicesWindow::addEntry(const KnownDevice& device) {
    const DevicesEdit result = file_.add(device);
    if (result != DevicesEdit::Ok) {
        showEditFailure(result);
        showKnown(selectedKnownName());
        return false;
    }
    showKnown(Q(device.name));
    return true;
}

// The row number serves as the index in file_.devices(); -1 means no selection, which callers must
// test before the cast to size_t.
int DevicesWindow::selectedKnown() const {
    QTreeWidgetItem* item = knownList->currentItem();
    return item ? knownList->indexOfTopLevelItem(item) : -1;
}

void DevicesWindow::onRemove() {
    const int index = selectedKnown();
    if (index < 0) return;
    // The entry is removed by its name from the file as it is now.
    const DevicesEdit result = file_.remove(static_cast<std::size_t>(index));
    // NoSuchEntry is passed over in silence: the entry is already gone, and the redrawn list shows
    // it.
    if (result != DevicesEdit::Ok && result != DevicesEdit::NoSuchEntry) showEditFailure(result);
    const auto& devices = file_.devices();
    // The entry that moved into the gap is selected, or the new last one. Removing index 2 of
    // three entries gives min(2, 1) = 1; removing the sole entry gives min(0, -1) = -1, and
    // nothing is selected.
    const int next = std::min(index, static_cast<int>(devices.size()) - 1);
    showKnown(next >= 0 ? Q(devices[static_cast<std::size_t>(next)].name) : QString());
}

void DevicesWindow::onMoveUp() { moveSelected(-1); }
void DevicesWindow::onMoveDown() { moveSelected(1); }

void DevicesWindow::moveSelected(int step) {
    const int index = selectedKnown();
    if (index < 0) return;
    // Taken before the move, because the entry is found again by its name once its row has
    // changed.
    const QString name = selectedKnownName();
    const DevicesEdit result = file_.move(static_cast<std::size_t>(index), step);
    if (result != DevicesEdit::Ok && result != DevicesEdit::NoSuchEntry) showEditFailure(result);
    // Already first or last, or moved: the list as the file is now, the same entry selected.
    showKnown(name);
}

// Says why an edit of vq_devices was refused. Callers filter out Ok, and onRemove and moveSelected
// also NoSuchEntry; the switch still names each so that a compiler can warn when a new result has
// no text.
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
    // The texts for these two end in a colon and need the path and the cause after them.
    if (result == DevicesEdit::CannotRead || result == DevicesEdit::CannotWrite) {
        // The cause in the user's language; the system's words only for a cause without a text.
        const char* cause = FileProblemKey(file_.lastProblem());
        QString said = cause ? text(cause) : QString();
        // Reached when the problem has no key, or when its key has no text to show.
        if (said.isEmpty()) said = Q(file_.lastErrorText());
        shown += "\r\n" + Q(file_.path()) + ": " + said;
    }
    message(shown, MessageIcon::Error);
}

}  // namespace vq
