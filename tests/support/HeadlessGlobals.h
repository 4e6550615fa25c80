#pragma once
// The program's globals as a test of the whole program without windows wants them: the running
// and closing flags cleared, the log written into a recording window, the options kept in memory.
// All are put back when the object goes: a fixture declares it before the program it runs, so
// that the program has gone first.
#include "core/AppState.h"
#include "core/Logfile.h"
#include "core/RegistryOptions.h"
#include "core/SettingsStore.h"
#include "tests/support/RecordingWindow.h"

namespace kestrel::testing {

class CHeadlessGlobals {
  public:
    CHeadlessGlobals() {
        AppClosingFlag() = false;
        AppRunningFlag() = false;
        GetLogfile().SetWindow(&m_log);
        GetRegistryOptions().SetStore(&m_settings);
    }
    ~CHeadlessGlobals() {
        GetRegistryOptions().SetStore(nullptr);
        GetLogfile().SetWindow(nullptr);
        AppClosingFlag() = false;
        AppRunningFlag() = false;
    }
    CHeadlessGlobals(const CHeadlessGlobals&) = delete;
    CHeadlessGlobals& operator=(const CHeadlessGlobals&) = delete;

    // The window the log writes into.
    CRecordingWindow& Log() { return m_log; }
    const CRecordingWindow& Log() const { return m_log; }

  private:
    CRecordingWindow m_log;
    CMemorySettingsStore m_settings;
};

}  // namespace kestrel::testing
