#pragma once
// The running mean of the last N samples. After a refill request (construction, SetSize,
// Reset) the next sample fills the whole window, so the mean starts at that sample instead of
// ramping up from zero.
#include <vector>

namespace kestrel {

class CMovingAverage {
  public:
    // A length of 0 or less means 1.
    explicit CMovingAverage(int length = 1) { SetSize(length); }

    void SetSize(int length);
    void Reset() { m_bRefill = true; }
    // Adds the sample and returns the mean of the window.
    double Add(double sample);

    int GetSize() const { return m_nLength; }

  private:
    std::vector<double> m_window;  // grows, never shrinks; the first m_nLength slots are used
    int m_nLength = 1;
    int m_nIndex = 0;
    double m_dSum = 0.0;
    bool m_bRefill = true;
};

}  // namespace kestrel
