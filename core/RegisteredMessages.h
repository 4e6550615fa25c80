#pragma once
// Process-wide registered message numbers: one number per name, the same for every caller.
#include <string>
#include <string_view>

namespace kestrel {

// Returns the number registered for the name, registering it on first use. Numbers start at
// 0xC000 and are never reused within the process.
unsigned RegisterMessageName(std::string_view name);

// The name a number was registered under, or empty when the number is unknown.
std::string RegisteredMessageName(unsigned id);

namespace RegMsgZUZ {
extern const unsigned nMsgAddText;
extern const unsigned nMsgSendLogfile;
extern const unsigned nMsgQueueSize;
extern const unsigned nMsgFFTData;
extern const unsigned nMsgCurrSignal;
extern const unsigned nMsgCurrFrequency;
extern const unsigned nMsgCurrSampleRate;
extern const unsigned nMsgSyncLost;
extern const unsigned nMsgCommsStatus;
extern const unsigned nMsgAsyncSelect;
extern const unsigned nMsgHighQuality;
extern const unsigned nMsgSetDecodeFreq;
}  // namespace RegMsgZUZ

}  // namespace kestrel
