#include "core/Win32Error.h"

#include <cerrno>
#include <cstddef>

#include "core/Format.h"

// The XSI form of strerror_r, which reports a number without a text instead of inventing one.
// g++ always compiles with _GNU_SOURCE, where <string.h> declares only the GNU form.
extern "C" int __xpg_strerror_r(int errnum, char* buf, std::size_t buflen) noexcept;

namespace kestrel {
namespace {

constexpr std::size_t kTextBufferSize = 512;
constexpr const char* kDeviceHeldSuffix = " The device is held open by another program.";

}  // namespace

CWin32Error::CWin32Error() : CWin32Error(errno) {}

CWin32Error::CWin32Error(int code) : m_nCode(code) {
    char buffer[kTextBufferSize] = {};
    if (__xpg_strerror_r(code, buffer, sizeof buffer) != 0) {
        m_strText = StrFormat("Unknown error %d", code);
        return;
    }
    m_bValid = true;
    m_strText = buffer;
    // Permission and busy failures on a device almost always mean another program holds it.
    if (code == EACCES || code == EBUSY) {
        while (!m_strText.empty() && m_strText.back() == ' ') {
            m_strText.pop_back();
        }
        if (!m_strText.empty() && m_strText.back() != '.') {
            m_strText += '.';
        }
        m_strText += kDeviceHeldSuffix;
    }
}

}  // namespace kestrel
