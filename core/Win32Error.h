#pragma once
// One line of text for a system error number (errno), for log lines and message boxes.
#include <string>

namespace kestrel {

class CWin32Error {
  public:
    // The text for the calling thread's current errno.
    CWin32Error();
    explicit CWin32Error(int code);

    // True when the system had a text for the number.
    bool Valid() const { return m_bValid; }
    int Code() const { return m_nCode; }
    const std::string& Text() const { return m_strText; }

  private:
    bool m_bValid = false;
    int m_nCode = 0;
    std::string m_strText;
};

}  // namespace kestrel
