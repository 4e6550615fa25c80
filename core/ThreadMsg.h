#pragma once
// One work item of a message thread, and the table of item types. Every number a handler
// names has a name here; a thread ignores numbers it has no case for.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/Payload.h"

namespace kestrel {

enum ThreadMsgType : int {
    TM_DRAIN = 0,
    TM_SAMPLES = 2,
    TM_UDP_LISTEN = 4,
    TM_UDP_START = 5,
    TM_UDP_STOP = 6,
    TM_RAW_DATA = 7,
    // TM_RESERVED_8, TM_RESET and TM_RESERVED_16 (Data Main) and TM_RESERVED_21 (a Demod
    // thread) are accepted by their receivers and change nothing; nothing posts them today.
    TM_RESERVED_8 = 8,
    TM_RESET = 9,
    TM_SEND_TEXT = 10,
    TM_SET_FFT = 13,
    TM_SET_PRIORITY = 15,
    TM_RESERVED_16 = 16,
    TM_OPEN_SOUNDCARD = 17,
    TM_CLOSE_SOUNDCARD = 18,
    TM_SET_FILTER = 19,
    TM_SET_MODE = 20,
    TM_RESERVED_21 = 21,
};

struct CThreadMsg {
    int type = TM_DRAIN;
    std::int32_t p1 = 0;  // meaning and signedness depend on the type
    std::int32_t p2 = 0;
    std::string s1;
    PayloadPtr payload;  // owned by the item until a handler takes it
    // What the item counts against its queue's bound on droppable items; 0: never dropped.
    std::size_t boundedBytes = 0;
};

}  // namespace kestrel
