// The flag a window raises while one of its exchange sequences holds the link, so the connection
// supervisor's periodic link check stays out of it and the link sees one exchange at a time. The
// supervisor is this gate; the windows hold it by reference.
#pragma once

namespace vq {

class SequenceGate {
public:
    bool sequenceRunning() const { return sequenceRunning_; }
    void setSequenceRunning(bool running) { sequenceRunning_ = running; }

private:
    bool sequenceRunning_ = false;
};

}  // namespace vq
