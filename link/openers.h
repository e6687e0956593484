// The ways a descriptor to the VQ is opened: RFCOMM by address, serial TTY, TCP stream.
#pragma once

#include <sys/socket.h>

#include <stop_token>
#include <string>

#include "link/device_link.h"

namespace vq {

// Each returns Ok with a connected, non-blocking descriptor in `fd`, or NoSocket /
// ConnectFailed with the errno in `error` (no descriptor is left open on failure).

// The RFCOMM channel is found by an SDP search for the service class 0x0003. The search and the
// connect each end within their wait (ETIMEDOUT, a failed connection, when the device does not
// answer: switched off or out of range).
inline constexpr int kSdpSearchWaitMs = 10000;
inline constexpr int kRfcommConnectWaitMs = 10000;
OpenResult OpenRfcomm(const BluetoothAddress& address, int& fd, int& error, std::stop_token stop = {});
// "/dev/..." in raw mode, held exclusively.
OpenResult OpenTty(const std::string& path, int& fd, int& error);
// "tcp:HOST:PORT". A host that does not answer within `connectWaitMs` (a dropped handshake
// would otherwise hold the caller for minutes) is a failed connection with ETIMEDOUT.
inline constexpr int kTcpConnectWaitMs = 5000;
OpenResult OpenTcp(const std::string& endpoint, int& fd, int& error, int connectWaitMs = kTcpConnectWaitMs,
            std::stop_token stop = {});

// Connects the non-blocking socket `s`, waiting at most `waitMs` for the handshake. Returns 0
// or the errno of the failure; ETIMEDOUT when the other side did not answer in time, ECANCELED
// when `stop` was requested meanwhile.
int ConnectWithin(int s, const struct sockaddr* address, socklen_t length, int waitMs, std::stop_token stop = {});

// Splits "tcp:HOST:PORT" (HOST may be "[v6]"); false when it is not of that form or the port
// is not 1..65535.
bool SplitTcpEndpoint(const std::string& endpoint, std::string& host, std::string& port);

}  // namespace vq
