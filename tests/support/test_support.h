// Small helpers shared by the test programs: scratch folders and file bytes.
#pragma once

#include <cstdint>
#include <string>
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

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace vq::test
