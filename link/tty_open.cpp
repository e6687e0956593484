// Opens a serial TTY (an "rfcomm bind" device or a serial adapter): raw, exclusive, non-blocking.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "link/openers.h"

namespace vq {

OpenResult OpenTty(const std::string& path, int& fd, int& error) {
    // Every failure here, opening included, counts as a failed connection: the device is named
    // but cannot be reached.
    fd = -1;
    int t = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (t < 0) {
        error = errno;
        return OpenResult::ConnectFailed;
    }
    struct termios mode {};
    // TIOCEXCL keeps out other programs (a privileged one may pass it); the lock keeps out a
    // second link of ours in any case.
    if (!::isatty(t) || ::flock(t, LOCK_EX | LOCK_NB) != 0 || ::ioctl(t, TIOCEXCL) != 0 ||
        ::tcgetattr(t, &mode) != 0) {
        error = errno;
        ::close(t);
        return OpenResult::ConnectFailed;
    }
    ::cfmakeraw(&mode);
    mode.c_cflag |= CLOCAL | CREAD;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    if (::tcsetattr(t, TCSANOW, &mode) != 0) {
        error = errno;
        ::close(t);
        return OpenResult::ConnectFailed;
    }
    fd = t;
    return OpenResult::Ok;
}

}  // namespace vq
