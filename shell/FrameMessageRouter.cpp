/*
 * Sorts the workers' messages by number and keeps the latest stream values, with Handle as the
 * entry point. Views borrow a payload during the call, and the spectrum panel, when set, takes
 * over a posted message afterwards. Frames are stamped with the frequency and rate last reported,
 * so the order in which messages arrive decides how a frame is labelled.
 */
#include "shell/FrameMessageRouter.h"

#include <algorithm>

#include "core/Logfile.h"
#include "core/RegisteredMessages.h"

namespace kestrel {

// Removes every entry equal to view and does nothing if there is none. A view must not call it
// from its callbacks, since the router is then still iterating over the list.
void CFrameMessageRouter::RemoveView(IFrameView* view) {
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

bool CFrameMessageRouter::Handle(WindowMessage& message) {
    const unsigned id = message.id;
    if (id == RegMsgZUZ::nMsgSendLogfile) {
        if (const auto* line = dynamic_cast<const LogLinePayload*>(message.payload.get())) {
            GetLogfile().WriteText(line->source, line->text);  // formatted on the worker already
        }
        message.payload.reset();
        return true;
    }
    if (id == RegMsgZUZ::nMsgCurrSignal) {
        if (const auto* signal = dynamic_cast<const ConsoleSignalPayload*>(message.payload.get())) {
            for (IFrameView* view : m_views) {
                view->OnConsoleSignal(signal->record);
            }
        }
        message.payload.reset();  // freed exactly once, here, whatever the number of views
        return true;
    }
    if (id == RegMsgZUZ::nMsgCurrFrequency) {
        // Read before PostToPanel, which moves the message away.
        m_nCentreFrequency = static_cast<std::uint32_t>(message.lParam);
        PostToPanel(message);
        ReportStream();
        return true;
    }
    if (id == RegMsgZUZ::nMsgCurrSampleRate) {
        const auto sampleRate = static_cast<std::uint32_t>(message.lParam);
        m_nSampleRate = sampleRate;
        PostToPanel(message);
        OnSampleRate(sampleRate);
        ReportStream();
        return true;
    }
    if (id == RegMsgZUZ::nMsgFFTData) {
        OnSpectrumFrame(message);
        return true;
    }
    return false;
}

void CFrameMessageRouter::ReportStream() {
    for (IFrameView* view : m_views) {
        view->OnStreamReport(m_nCentreFrequency, m_nSampleRate);
    }
}

void CFrameMessageRouter::OnSampleRate(std::uint32_t sampleRate) {
    const auto setup = FftSetupForSampleRate(sampleRate, m_nWaterfallSpeed, m_bEnhanced);
    if (!setup) {
        return;  // no whole pair per spectrum line: nothing Data Main could use
    }
    // Kept even when nothing is sent: at 500 samples a second on Medium, turning Enhanced on
    // changes the divisor from 10 to 3 while size 256 and overlap 206 stay the same.
    m_dResBw = setup->resolutionBw;
    if (setup->size == m_nFftSize && setup->overlap == m_nFftOverlap) {
        return;
    }
    m_nFftSize = setup->size;
    m_nFftOverlap = setup->overlap;
    if (m_pDataMain != nullptr) {
        m_pDataMain->PostFftSize(m_nFftSize, m_nFftOverlap);
    }
}

void CFrameMessageRouter::OnSpectrumFrame(WindowMessage& message) {
    auto* frame = dynamic_cast<SpectrumFrame*>(message.payload.get());
    if (frame == nullptr) {
        message.payload.reset();
        return;
    }
    frame->show = 1;
    frame->centreFrequency = m_nCentreFrequency;
    frame->sampleRate = m_nSampleRate;
    for (IFrameView* view : m_views) {
        view->OnSpectrumFrame(*frame);
    }
    // Comes last because the message and the frame it owns move to the panel here; the frame
    // pointer must not be used afterwards.
    PostToPanel(message);
}

void CFrameMessageRouter::PostToPanel(WindowMessage& message) {
    if (m_pSpectrumPanel == nullptr) {
        message.payload.reset();
        return;
    }
    m_pSpectrumPanel->PostMessage(std::move(message));
}

}  // namespace kestrel
