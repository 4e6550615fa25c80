#pragma once
// Collects what the program logs while a test runs.
#include <string>
#include <utility>
#include <vector>

#include "core/Logfile.h"
#include "core/RegisteredMessages.h"
#include "tests/support/RecordingWindow.h"

namespace kestrel::testing {

class CLogCapture {
  public:
    // Lines logged before the capture began go to a window of their own.
    CLogCapture() {
        GetLogfile().SetWindow(&m_earlier);
        GetLogfile().SetWindow(&m_window);
    }
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;
    ~CLogCapture() { GetLogfile().SetWindow(nullptr); }

    // The texts logged under the source, in order.
    std::vector<std::string> Texts(const std::string& source) const {
        std::vector<std::string> texts;
        for (auto& [lineSource, text] : m_window.LogLines(RegMsgZUZ::nMsgAddText)) {
            if (lineSource == source) {
                texts.push_back(text);
            }
        }
        return texts;
    }

  private:
    CRecordingWindow m_earlier;
    CRecordingWindow m_window;
};

}  // namespace kestrel::testing
