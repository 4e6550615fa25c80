#pragma once
// A message thread that is never started, for objects that log through the thread they run on:
// its Log and LogText work without the thread running.
#include <string>
#include <utility>

#include "core/MsgThread.h"

namespace kestrel::testing {

class CLogThread : public CMsgThread {
  public:
    explicit CLogThread(std::string name = "Demod 1 of 15") : CMsgThread(std::move(name)) {}

  protected:
    void Process(CThreadMsg& /*item*/) override {}
};

}  // namespace kestrel::testing
