// Connects an RFCOMM stream to a known Bluetooth device: the channel comes from an SDP search
// for the service class 0x0003 (00000003-0000-1000-8000-00805F9B34FB). The search and the
// connect are each bounded (non-blocking, waited for with poll()).
#include <bluetooth/bluetooth.h>
#include <bluetooth/rfcomm.h>
#include <bluetooth/sdp.h>
#include <bluetooth/sdp_lib.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "link/openers.h"

namespace vq {

namespace {

bdaddr_t ToBdaddr(const BluetoothAddress& address) {
    bdaddr_t b{};
    for (int i = 0; i < 6; ++i) b.b[i] = address.bytes[5 - i];  // BlueZ keeps it little-endian
    return b;
}

// The RFCOMM channel of a service record, or 0.
int RecordChannel(sdp_record_t* record) {
    int channel = 0;
    sdp_list_t* protocols = nullptr;
    if (sdp_get_access_protos(record, &protocols) == 0) {
        int port = sdp_get_proto_port(protocols, RFCOMM_UUID);
        if (port > 0 && port <= 30) channel = port;
        for (sdp_list_t* p = protocols; p != nullptr; p = p->next)
            sdp_list_free(static_cast<sdp_list_t*>(p->data), nullptr);
        sdp_list_free(protocols, nullptr);
    }
    return channel;
}

// What the answer of the asynchronous search left: done, and the channel or the error.
struct SearchState {
    bool done = false;
    bool failed = false;  // no answer: an error response, or the transfer failed
    int channel = 0;
    int error = EHOSTUNREACH;
};

// The search's answer: a sequence of attribute lists, one a service record.
void SearchAnswered(uint8_t type, uint16_t status, uint8_t* rsp, size_t size, void* data) {
    auto* state = static_cast<SearchState*>(data);
    state->done = true;
    if (type != SDP_SVC_SEARCH_ATTR_RSP || status != 0 || rsp == nullptr) {
        state->failed = true;
        return;
    }
    state->error = ENOENT;  // no record offers an RFCOMM channel
    uint8_t dataType = 0;
    int sequenceLength = 0;
    const int total = static_cast<int>(size);
    int scanned = sdp_extract_seqtype(rsp, total, &dataType, &sequenceLength);
    if (scanned <= 0 || sequenceLength == 0) return;
    while (scanned < total && state->channel == 0) {
        int recordSize = 0;
        sdp_record_t* record = sdp_extract_pdu(rsp + scanned, total - scanned, &recordSize);
        if (record == nullptr) break;
        state->channel = RecordChannel(record);
        sdp_record_free(record);
        if (recordSize <= 0) break;
        scanned += recordSize;
    }
}

// Waits for `events` on `fd` until `deadline`: 1 ready, 0 timed out, -1 failed.
int WaitUntil(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        struct pollfd p {fd, events, 0};
        const int n = ::poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        return n == 0 ? 0 : 1;
    }
}

// The RFCOMM channel of the first service record that offers one, found within `waitMs` (the
// connection to the device's SDP server and the search together); 0 and errno set when none.
// Without the bound a device that is switched off holds the caller for tens of seconds.
int FindRfcommChannel(const bdaddr_t& target, int waitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    bdaddr_t any{};
    sdp_session_t* session = sdp_connect(&any, &target, SDP_NON_BLOCKING);
    if (session == nullptr) {
        if (errno == 0) errno = EHOSTUNREACH;
        return 0;
    }
    const int fd = sdp_get_socket(session);
    int error = 0;
    const int connected = WaitUntil(fd, POLLOUT, deadline);
    if (connected <= 0) {
        error = connected == 0 ? ETIMEDOUT : errno;
    } else {
        socklen_t size = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
    }

    SearchState state;
    if (error == 0) {
        uuid_t serviceClass;
        sdp_uuid16_create(&serviceClass, RFCOMM_UUID);
        sdp_list_t* search = sdp_list_append(nullptr, &serviceClass);
        uint32_t range = 0x0000ffff;
        sdp_list_t* attributes = sdp_list_append(nullptr, &range);
        if (search && attributes && sdp_set_notify(session, SearchAnswered, &state) == 0 &&
            sdp_service_search_attr_async(session, search, SDP_ATTR_REQ_RANGE, attributes) == 0) {
            while (!state.done) {
                const int ready = WaitUntil(fd, POLLIN, deadline);
                if (ready <= 0) {
                    state.error = ready == 0 ? ETIMEDOUT : errno;
                    break;
                }
                // -1 when the search ended (the answer handed over) or failed.
                if (sdp_process(session) < 0 && !state.done) state.failed = true;
                if (state.failed) {
                    const int failure = sdp_get_error(session);
                    state.error = failure > 0 ? failure : EHOSTUNREACH;
                    break;
                }
            }
        } else if (errno != 0) {
            state.error = errno;
        }
        sdp_list_free(search, nullptr);
        sdp_list_free(attributes, nullptr);
        error = state.channel != 0 ? 0 : state.error;
    }
    sdp_close(session);
    if (state.channel == 0) errno = error != 0 ? error : EHOSTUNREACH;
    return state.channel;
}

}  // namespace

OpenResult OpenRfcomm(const BluetoothAddress& address, int& fd, int& error, std::stop_token stop) {
    fd = -1;
    bdaddr_t target = ToBdaddr(address);
    int s = ::socket(AF_BLUETOOTH, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, BTPROTO_RFCOMM);
    if (s < 0) {
        error = errno;
        return OpenResult::NoSocket;
    }
    // A failed service discovery means the device cannot be reached: a failed connection.
    errno = 0;
    int channel = FindRfcommChannel(target, kSdpSearchWaitMs);
    if (channel == 0) {
        error = errno;
        ::close(s);
        return OpenResult::ConnectFailed;
    }
    struct sockaddr_rc remote {};
    remote.rc_family = AF_BLUETOOTH;
    remote.rc_bdaddr = target;
    remote.rc_channel = static_cast<uint8_t>(channel);
    // Bounded as the TCP connect is: a device out of range gives ETIMEDOUT after the wait.
    const int failure = ConnectWithin(s, reinterpret_cast<struct sockaddr*>(&remote), sizeof remote, kRfcommConnectWaitMs, stop);
    if (failure != 0) {
        error = failure;
        ::close(s);
        return OpenResult::ConnectFailed;
    }
    fd = s;
    return OpenResult::Ok;
}

}  // namespace vq
