#pragma once
// One fixed set of document header facts (machine, user, program, 07-Mar-2026 14:05:09), so that
// tests of written documents and sent commands compare whole texts.
#include "core/XMLMgr.h"

namespace kestrel::testing {

inline XMLHeaderFacts FixedHeaderFacts() {
    XMLHeaderFacts facts;
    facts.computerName = "RADIO-PC";
    facts.userName = "operator";
    facts.programName = "kestrel";
    facts.localTime.tm_year = 2026 - 1900;
    facts.localTime.tm_mon = 2;
    facts.localTime.tm_mday = 7;
    facts.localTime.tm_hour = 14;
    facts.localTime.tm_min = 5;
    facts.localTime.tm_sec = 9;
    return facts;
}

}  // namespace kestrel::testing
