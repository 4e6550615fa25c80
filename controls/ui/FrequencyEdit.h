#pragma once
// The entry field for frequencies in hertz: a masked edit whose mask the owner sets to digit
// groups separated by "." (the definition editor: "####\.###### MHz"), typed over rather than
// inserted into, with the typing help and reformat of controls/FrequencyModel.h. Crossing or
// typing a "." asks the field, through a queued "m_nMsgUpdate" event, to reformat once the
// current key is done. The field's face is the window colour, the button face while disabled.
#include <QEvent>
#include <cstdint>

#include "controls/FrequencyModel.h"
#include "controls/ui/MyOXMaskedEdit.h"

namespace kestrel {

class CFrequencyEdit : public CMyOXMaskedEdit {
    Q_OBJECT

  public:
    explicit CFrequencyEdit(QWidget* parent = nullptr);

    // The registered event that asks a frequency field to reformat.
    static QEvent::Type UpdateEventType();

    // The program's 10-point Courier.
    void SetCourierFont();
    void SetMultiplier(std::uint32_t multiplier);
    // Shows the value (hz / multiplier) with leading zeros; no reformat.
    void SetValue(std::uint32_t hz);
    // What the reformat shows, saturated at 4294967295.
    std::uint32_t GetValue() const;
    // Right-aligns the megahertz and blanks leading zeros; the caret stays. Always true.
    bool Reformat();

  protected:
    bool ValidateInput() override;
    void PostUpdate() override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    CFrequencyModel& Frequency() { return static_cast<CFrequencyModel&>(Model()); }
    const CFrequencyModel& Frequency() const {
        return static_cast<const CFrequencyModel&>(Model());
    }
    void PaintFace();
};

}  // namespace kestrel
