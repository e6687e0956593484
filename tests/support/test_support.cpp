// Scratch folders, file bytes and FIFOs for the tests.
#include "tests/support/test_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <future>
#include <stdexcept>
#include <thread>

namespace vq::test {

namespace {

// Every test program, and every program it starts, has a home of its own: outside a working
// folder the programs use ~/VQ-SERVICE, and a test must neither read nor change the user's.
class PrivateHome {
public:
    PrivateHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vqtest-home-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        path_ = pattern;
        ::setenv("HOME", path_.c_str(), 1);
    }
    ~PrivateHome() {
        std::error_code ec;
        if (!path_.empty() && ::getpid() == owner_) std::filesystem::remove_all(path_, ec);
    }

private:
    std::string path_;
    pid_t owner_ = ::getpid();
};

const PrivateHome privateHome;

}  // namespace

// Several of these helpers change the test's surroundings in a constructor and put them back in
// the destructor: a temporary folder, the working directory, the file size limit with its signal.
// The last two act on the whole process, so other threads feel them too. The rest are plain
// functions for file bytes, shell commands and FIFOs, where a worker thread shows whether a call
// blocks.
ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vqtest-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

WorkingDir::WorkingDir(const std::string& path) : previous_(std::filesystem::current_path().string()) {
    std::filesystem::current_path(path);
}

WorkingDir::~WorkingDir() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    // A file that cannot be opened gives an empty vector, just as an empty file does.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int MakeFirmwareFile(const std::string& key, const std::string& options, const std::string& path) {
    // options stays unquoted so that the shell splits it into several arguments; key and path are
    // one argument each.
    const std::string command = "/usr/bin/python3 '" + std::string(VQ_SOURCE_DIR) + "/tools/make_firmware.py' --key '" +
                                key + "' " + options + " --out '" + path + "'";
    return std::system(command.c_str());
}

bool WriteUpdateServerSettings(const std::string& folder, const std::string& key, const std::string& user,
                               const std::string& password, const std::string& server, const std::string& directory) {
    std::filesystem::create_directories(folder + "/resources");
    std::filesystem::copy_file(key, folder + "/resources/container.key", std::filesystem::copy_options::overwrite_existing);
    const std::string lines = user + "\\r\\n" + password + "\\r\\n" + server + "\\r\\n" + directory + "\\r\\n";
    const std::string command = "printf '" + lines + "' | /usr/bin/python3 '" + std::string(VQ_SOURCE_DIR) +
                                "/container/make_container.py' --key '" + key + "' --out '" + folder +
                                "/resources/settings.container'";
    return std::system(command.c_str()) == 0;
}

CommandRun RunCommand(const std::string& command) {
    CommandRun run;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    // The output is read to its end first, since closing early could end the command with SIGPIPE
    // and change its status.
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace vq::test

namespace vq::test {

FullDiskAfter::FullDiskAfter(unsigned long bytes) {
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    oldLimit_ = limit.rlim_cur;
    oldMax_ = limit.rlim_max;
    // Only the soft limit drops; with the hard limit kept, an unprivileged process can raise it
    // again in the destructor.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FullDiskAfter::~FullDiskAfter() {
    const rlimit limit{oldLimit_, oldMax_};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The signal is restored after the limit, so no write meets the low limit with the old handler
    // back.
    std::signal(SIGXFSZ, oldHandler_);
}

void MakeFifo(const std::string& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + path);
}

bool ReturnsWithoutWaitingOn(const std::string& fifo, const std::function<void()>& use) {
    std::promise<void> done;
    std::future<void> ended = done.get_future();
    std::thread worker([&] {
        use();
        done.set_value();
    });
    const bool returned = ended.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
    if (!returned) {
        // A blocked reader's open returns once a writer opens, a blocked writer's once a reader
        // does; closing the writer then ends the reader's reads.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        // A non-blocking open for writing fails with ENXIO while the FIFO has no reader, so the
        // reader must be opened first.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (writer >= 0) ::close(writer);
        worker.join();
        // The reader stays open until the worker has ended, so a worker that writes does not lose
        // its only reader midway.
        if (reader >= 0) ::close(reader);
    } else {
        worker.join();
    }
    return returned;
}

}  // namespace vq::test
