// The kept window maximum against the search it replaces: a ring of slots, overwritten in turn,
// and the largest of the slots in use found by looking at every one.
#include "engine/WindowMax.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

namespace kestrel {
namespace {

// The plain form: the slots themselves, searched on every query.
class CSearchedWindow {
  public:
    void Fill(double value) {
        m_slots.fill(value);
        m_next = 0;
    }
    void SetLength(int length) {
        m_length = length;
        m_next %= m_length;
    }
    double Push(double value) {
        const double leaving = m_slots[static_cast<std::size_t>(m_next)];
        m_slots[static_cast<std::size_t>(m_next)] = value;
        m_next = (m_next + 1) % m_length;
        return leaving;
    }
    double Max() const { return *std::max_element(m_slots.begin(), m_slots.begin() + m_length); }

  private:
    std::array<double, CWindowMax::kCapacity> m_slots{};
    int m_length = 1;
    int m_next = 0;
};

// Runs of values with many ties (a few distinct levels), rising and falling stretches and noise,
// through windows of several lengths, with refills and length changes between the runs.
TEST(WindowMaxTest, AgreesWithSearchingEverySlot) {
    std::mt19937 random(5);  // NOLINT(cert-msc51-cpp): the same values on every run
    std::uniform_int_distribution<int> level(-3, 3);
    std::normal_distribution<double> noise(0.0, 1.0);
    CWindowMax kept;
    CSearchedWindow searched;
    EXPECT_EQ(kept.Max(), 0.0);
    int checked = 0;
    for (const int length : {1, 2, 7, 288, 100, 2048, 1727, 5}) {
        SCOPED_TRACE(length);
        if (length % 2 == 0) {
            kept.Fill(-16.0);
            searched.Fill(-16.0);
        }
        kept.SetLength(length);
        searched.SetLength(length);
        ASSERT_EQ(kept.GetLength(), length);
        ASSERT_EQ(kept.Max(), searched.Max());
        for (int i = 0; i < 3 * length + 500; ++i) {
            double value = 0.0;
            switch ((i / 97) % 4) {
                case 0:
                    value = level(random);
                    break;
                case 1:
                    value = i * 0.01;  // rising: every value replaces the queue
                    break;
                case 2:
                    value = -i * 0.01;  // falling: every value waits its turn
                    break;
                default:
                    value = noise(random);
                    break;
            }
            ASSERT_EQ(kept.Push(value), searched.Push(value)) << "value " << i;
            ASSERT_EQ(kept.Max(), searched.Max()) << "value " << i;
            ++checked;
        }
    }
    EXPECT_GT(checked, 10000);
    // Lengths outside 1 .. capacity are clamped.
    kept.SetLength(0);
    EXPECT_EQ(kept.GetLength(), 1);
    kept.SetLength(CWindowMax::kCapacity + 1);
    EXPECT_EQ(kept.GetLength(), CWindowMax::kCapacity);
}

}  // namespace
}  // namespace kestrel
