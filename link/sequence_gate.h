// The flag a window raises while one of its exchange sequences holds the link, so the periodic
// link check stays out of it and the link sees one exchange at a time.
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
