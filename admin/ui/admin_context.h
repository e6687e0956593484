// What the administration windows use of the main window: its link, the device session that owns
// it, the device values, the captions and prompts, the supervisor's gate, and the few steps that
// stay the main window's own. The main window builds it (app/main_window_context.cpp); tests build it too.
#pragma once

#include <functional>
#include <stop_token>
#include <string>

#include "admin/device_values.h"
#include "container/container.h"
#include "lang/caption_table.h"
#include "link/device_link.h"
#include "link/protocol.h"
#include "session/device_session.h"
#include "ui_common/sequence_gate.h"
#include "ui_common/sequence_runner.h"
#include "ui_common/prompts.h"

class QWidget;

namespace vq {

struct AdminContext {
    DeviceLink& link;            // the main window's link to the VQ
    DeviceValues& device;        // read and written directly, as the main window keeps them
    const CaptionTable& captions;
    Prompts& prompts;
    // The one owner of the link: every sequence of a window runs on its worker (SequenceRunner),
    // the settings dialog's link check too.
    DeviceSession& session;
    SequenceGate& gate;          // raised while the update dialog's transfer runs: the supervisor waits
    QWidget* mainWindow;         // where the windows are placed from, and their last parent

    // The supervisor timer: stopped while a window talks to the VQ, started again after.
    std::function<void()> pauseSupervisor;
    std::function<void()> resumeSupervisor;
    std::function<bool()> supervisorRunning;
    // The update server's settings, read once at the first ask.
    std::function<const ServerSettings&()> updateServerSettings;
    // The delete of the VQ's memory, with its question and messages, as the main window runs it,
    // through the opener's runner; `finished` hears 0 (done or declined) or -1. False: not started.
    std::function<bool(SequenceRunner& runner, Link& via, std::function<void(int result)> finished)> deleteMemory;
    // "Show" after a download: the set file (in the working folder) in the main window's grid.
    std::function<void(const std::string& fileName)> showDownloadedSet;
    // A new update server written to the settings container: the main window uses it from now on.
    std::function<void(const ServerSettings& settings)> setUpdateServerSettings;
};

}  // namespace vq
