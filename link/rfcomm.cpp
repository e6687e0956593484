// Connects an RFCOMM stream to a known Bluetooth device: the channel comes from an SDP search
// for the service class 0x0003 (00000003-0000-1000-8000-00805F9B34FB).
#include <bluetooth/bluetooth.h>
#include <bluetooth/rfcomm.h>
#include <bluetooth/sdp.h>
#include <bluetooth/sdp_lib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "link/openers.h"

namespace vq {

namespace {

bdaddr_t ToBdaddr(const BluetoothAddress& address) {
    bdaddr_t b{};
    for (int i = 0; i < 6; ++i) b.b[i] = address.bytes[5 - i];  // BlueZ keeps it little-endian
    return b;
}

// The RFCOMM channel of the first service record that offers one; 0 and errno set when none.
int FindRfcommChannel(const bdaddr_t& target) {
    bdaddr_t any{};
    sdp_session_t* session = sdp_connect(&any, &target, SDP_RETRY_IF_BUSY);
    if (session == nullptr) {
        if (errno == 0) errno = EHOSTUNREACH;
        return 0;
    }
    uuid_t serviceClass;
    sdp_uuid16_create(&serviceClass, RFCOMM_UUID);
    sdp_list_t* search = sdp_list_append(nullptr, &serviceClass);
    uint32_t range = 0x0000ffff;
    sdp_list_t* attributes = sdp_list_append(nullptr, &range);
    sdp_list_t* records = nullptr;
    int channel = 0;
    int error = EHOSTUNREACH;
    if (search && attributes &&
        sdp_service_search_attr_req(session, search, SDP_ATTR_REQ_RANGE, attributes, &records) ==
            0) {
        error = ENOENT;  // no record offers an RFCOMM channel
        for (sdp_list_t* r = records; r != nullptr; r = r->next) {
            sdp_record_t* record = static_cast<sdp_record_t*>(r->data);
            sdp_list_t* protocols = nullptr;
            if (channel == 0 && sdp_get_access_protos(record, &protocols) == 0) {
                int port = sdp_get_proto_port(protocols, RFCOMM_UUID);
                if (port > 0 && port <= 30) channel = port;
                for (sdp_list_t* p = protocols; p != nullptr; p = p->next)
                    sdp_list_free(static_cast<sdp_list_t*>(p->data), nullptr);
                sdp_list_free(protocols, nullptr);
            }
            sdp_record_free(record);
        }
        sdp_list_free(records, nullptr);
    } else if (errno != 0) {
        error = errno;
    }
    sdp_list_free(search, nullptr);
    sdp_list_free(attributes, nullptr);
    sdp_close(session);
    if (channel == 0) errno = error;
    return channel;
}

}  // namespace

int OpenRfcomm(const BluetoothAddress& address, int& fd, int& error) {
    fd = -1;
    bdaddr_t target = ToBdaddr(address);
    int s = ::socket(AF_BLUETOOTH, SOCK_STREAM | SOCK_CLOEXEC, BTPROTO_RFCOMM);
    if (s < 0) {
        error = errno;
        return kOpenNoSocket;
    }
    // A failed service discovery means the device cannot be reached: a failed connection.
    errno = 0;
    int channel = FindRfcommChannel(target);
    if (channel == 0) {
        error = errno;
        ::close(s);
        return kOpenConnectFailed;
    }
    struct sockaddr_rc remote {};
    remote.rc_family = AF_BLUETOOTH;
    remote.rc_bdaddr = target;
    remote.rc_channel = static_cast<uint8_t>(channel);
    if (::connect(s, reinterpret_cast<struct sockaddr*>(&remote), sizeof remote) != 0) {
        error = errno;
        ::close(s);
        return kOpenConnectFailed;
    }
    fd = s;
    return kOpenOk;
}

}  // namespace vq
