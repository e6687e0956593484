// Small helpers shared by the test programs: scratch folders, file bytes and FIFOs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vq::test {

// A fresh empty folder under the system's temp folder, removed when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Changes the working directory for the object's lifetime.
class WorkingDir {
public:
    explicit WorkingDir(const std::string& path);
    ~WorkingDir();

private:
    std::string previous_;
};

// A fixture file of tests/data.
inline std::string Fixture(const std::string& name) { return std::string(VQ_TEST_DATA) + "/" + name; }
std::vector<uint8_t> ReadBytes(const std::string& path);
// The bytes of a text, for comparing with ReadBytes.
inline std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// A file's bytes as text.
inline std::string FileText(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

// Runs a shell command; `out` is what it wrote to stdout, `status` its exit status (-1 when it
// did not exit).
struct CommandRun {
    int status = -1;
    std::string out;
};
CommandRun RunCommand(const std::string& command);
// The same, with what the command wrote to stderr in `out` too.
inline CommandRun Shell(const std::string& command) { return RunCommand(command + " 2>&1"); }
// Writes a firmware container to `path` with tools/make_firmware.py, the key file `key` and the
// tool's `options` (such as "--random-bytes 300 --version 4.80"); the tool's exit status.
int MakeFirmwareFile(const std::string& key, const std::string& options, const std::string& path);
// Makes `folder` a working folder that names an update server: resources/container.key (a copy
// of `key`) and resources/settings.container holding the user, password, server and directory,
// written with container/make_container.py. False when the tool failed.
bool WriteUpdateServerSettings(const std::string& folder, const std::string& key, const std::string& user,
                               const std::string& password, const std::string& server, const std::string& directory);
// While it lives, this process's writes past `bytes` in a file fail as on a full disk (EFBIG;
// the signal that would end the process is ignored).
class FullDiskAfter {
public:
    explicit FullDiskAfter(unsigned long bytes);
    ~FullDiskAfter();
    FullDiskAfter(const FullDiskAfter&) = delete;
    FullDiskAfter& operator=(const FullDiskAfter&) = delete;

private:
    unsigned long oldLimit_ = 0;
    unsigned long oldMax_ = 0;
    void (*oldHandler_)(int) = nullptr;
};

// Makes a FIFO at `path`. Runs `use` (which opens it) and tells whether it returned within 3 s;
// when it did not, both ends of the FIFO are opened for a moment, so the blocked open returns
// and the test can end instead of hanging.
void MakeFifo(const std::string& path);
bool ReturnsWithoutWaitingOn(const std::string& fifo, const std::function<void()>& use);

}  // namespace vq::test
