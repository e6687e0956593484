// Raises a flag for its scope's life, however the scope ends.
#pragma once

namespace vq {

// The "sequence running" flags of the supervisor and the windows (whose closeEvent keeps them
// open while it is raised).
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

}  // namespace vq
