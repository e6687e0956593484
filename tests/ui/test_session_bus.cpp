// The session bus rule: the desktop's bus where it runs, none started where it does not.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "app/session_bus.h"
#include "tests/support/test_support.h"

namespace vq::test {
namespace {

TEST(SessionBus, UsedWhereItRunsAndNeverStarted) {
    ScratchDir withBus, withoutBus;
    // A listening socket where libdbus looks for the user's bus.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = withBus.file("bus");
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    std::ofstream(withoutBus.file("bus")) << "not a socket";

    EXPECT_EQ(SessionBusAddressToSet("unix:path=/run/user/1000/bus", nullptr), std::nullopt);
    EXPECT_EQ(SessionBusAddressToSet(nullptr, withBus.path().c_str()), std::nullopt);
    EXPECT_EQ(SessionBusAddressToSet("", withBus.path().c_str()), std::nullopt);
    for (const char* runtime : {static_cast<const char*>(nullptr), "", withoutBus.path().c_str(), "/nonexistent"})
        EXPECT_EQ(SessionBusAddressToSet(nullptr, runtime), std::optional<std::string>("disabled:"))
            << (runtime ? runtime : "(unset)");
    ::close(fd);
}

}  // namespace
}  // namespace vq::test
