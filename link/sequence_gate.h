// The flag a window raises while one of its exchange sequences holds the link, so the periodic
// link check stays out of it and the link sees one exchange at a time.
#pragma once

namespace vq {

// Raises a flag for its scope's life, however the scope ends: the "sequence running" flags of the
// supervisor and the windows (whose closeEvent keeps them open while it is raised).
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

class SequenceGate {
public:
    bool sequenceRunning() const { return sequenceRunning_; }
    void setSequenceRunning(bool running) { sequenceRunning_ = running; }

private:
    bool sequenceRunning_ = false;
};

}  // namespace vq
