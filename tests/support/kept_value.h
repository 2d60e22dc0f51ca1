// A variable of the program's state (a global, a setting, a hook) a test
// sets for its own case, kept as it was found and put back when the scope
// ends, also when an ASSERT leaves the test early: the tests after it find
// the value they would have found without it.
#pragma once

namespace kvtest
{

template <typename T>
class Kept
{
  public:
    explicit Kept(T &slot) : slot_(slot), value_(slot) {}
    ~Kept() { slot_ = value_; }
    Kept(const Kept &) = delete;
    Kept &operator=(const Kept &) = delete;

    // The value found.
    const T &Found() const { return value_; }

  private:
    T &slot_;
    T value_;
};

} // namespace kvtest
