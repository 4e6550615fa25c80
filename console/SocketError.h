#pragma once
// One line of English text for a socket failure. The texts are keyed by Winsock numbers, so the
// program's log reads the same on every platform; Linux errno values are mapped to those
// numbers first. The two kinds of number are kept apart by type: errno 6, 8 or 87 must never
// pick the table entry that happens to share its number.
#include <string>

namespace kestrel {

struct ErrnoValue {
    int value;
};

struct WinsockNumber {
    int value;
};

// The Winsock number for a Linux errno value, or 0 when Winsock has none.
int WinsockNumberFromErrno(int errnoValue);

// The Linux errno value for a Winsock number, or 0 when Linux has none.
int ErrnoFromWinsockNumber(int winsockNumber);

class CSocketError {
  public:
    // A failure reported by the system (errno). The code becomes the Winsock number when there
    // is one; otherwise it stays the errno value and the text is the system's.
    explicit CSocketError(ErrnoValue error);
    // A failure already in Winsock numbers (a table key).
    explicit CSocketError(WinsockNumber error);

    // False when neither the table nor the system had a text for the code.
    bool Known() const { return m_bKnown; }
    int Code() const { return m_nCode; }
    const std::string& Text() const { return m_strText; }

  private:
    void FromSystem(int errnoValue);

    bool m_bKnown = true;
    int m_nCode = 0;
    std::string m_strText;
};

}  // namespace kestrel
