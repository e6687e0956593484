// The update server of the tests: tools/ftp_update_server.py (pyftpdlib) on 127.0.0.1, started
// on a free port with the password on its stdin, stopped when the object goes.
#pragma once

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace vq::test {

class FtpServer {
public:
    // `extra`: further arguments (--tls-cert PEM, --extra-name NAME, --cut-after N).
    FtpServer(const std::string& root, const std::string& user, const std::string& password,
              const std::vector<std::string>& extra = {}) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            std::vector<std::string> args = {"/usr/bin/python3", std::string(VQ_SOURCE_DIR) + "/tools/ftp_update_server.py",
                                             "--root", root, "--port", "0", "--user", user};
            args.insert(args.end(), extra.begin(), extra.end());
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        const std::string line = password + "\n";
        (void)!::write(in[1], line.data(), line.size());
        ::close(in[1]);
        std::FILE* from = ::fdopen(out[0], "r");
        char buffer[200] = {};
        if (from && std::fgets(buffer, sizeof buffer, from)) {
            const std::string text(buffer);
            const std::size_t colon = text.rfind(':');
            if (text.rfind("listening on ", 0) == 0 && colon != std::string::npos) {
                port_ = std::atoi(text.c_str() + colon + 1);
                host_ = text.substr(13, colon - 13);
            }
        }
        if (from) std::fclose(from);
    }
    ~FtpServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    int port() const { return port_; }
    // "HOST:PORT" as the server reported it ("--host ADDRESS" in `extra` binds another address).
    std::string server() const { return host_ + ":" + std::to_string(port_); }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string host_ = "127.0.0.1";
};

// An IPv4 address of this machine outside 127.0.0.0/8 (a network interface that is up), empty
// when it has none: a server bound to it does not look like the loopback demo server.
inline std::string LocalNonLoopbackAddress() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    std::string found;
    for (ifaddrs* i = list; i && found.empty(); i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) && std::string(text).rfind("127.", 0) != 0)
            found = text;
    }
    ::freeifaddrs(list);
    return found;
}

// A self-signed certificate for 127.0.0.1 with its key, in one PEM file.
inline bool MakeTestCertificate(const std::string& pem) {
    const std::string key = pem + ".key", cert = pem + ".crt";
    // The PEM is joined only after openssl succeeded, certificate first, then key; the .key and
    // .crt files stay beside it.
    const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                                " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" + key +
                                "' -out '" + cert + "' >/dev/null 2>&1 && cat '" + cert + "' '" + key + "' > '" +
                                pem + "'";
    return std::system(command.c_str()) == 0;
}

}  // namespace vq::test
