/*
 * Prints posted log lines to a stream, stamped with the local time of arrival; m_lock keeps the
 * lines of several threads apart.
 */
#include "core/LogStreamWriter.h"

#include <ctime>

#include "core/RegisteredMessages.h"

namespace kestrel {

bool CLogStreamWriter::PostMessage(WindowMessage message) {
    if (message.id != RegMsgZUZ::nMsgAddText) {
        return false;
    }
    // Replay markers share the id of the lines but carry no payload, and a dynamic_cast of null
    // gives null.
    const auto* line = dynamic_cast<const LogLinePayload*>(message.payload.get());
    if (line == nullptr) {
        return true;  // a replay marker
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[16] = {};
    (void)std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    const std::lock_guard<std::mutex> guard(m_lock);
    // The text is data, never a format.
    (void)std::fprintf(m_pStream, "%s  %-20s %s\n", stamp, line->source.c_str(),
                       line->text.c_str());
    (void)std::fflush(m_pStream);
    return true;
}

}  // namespace kestrel
