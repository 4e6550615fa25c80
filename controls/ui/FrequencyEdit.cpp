/*
 * Connects a masked text field to a frequency model that works out the digits. Setting a value or
 * reformatting changes the model first and then has the field redisplayed; without a mask the
 * field's own text is the value. A reformat request is posted as an event and comes back through
 * event() to ValidateInput.
 */
#include "controls/ui/FrequencyEdit.h"

#include <QCoreApplication>
#include <QPalette>

#include "controls/ui/CourierFont.h"
#include "core/Logfile.h"

namespace kestrel {

namespace {

constexpr int kFontPoints = 10;

}  // namespace

// The model handed to the base is a CFrequencyModel, which the casts in Frequency() rely on.
CFrequencyEdit::CFrequencyEdit(QWidget* parent)
    : CMyOXMaskedEdit(std::make_unique<CFrequencyModel>(LocaleSeparators()), parent) {
    PaintFace();
}

QEvent::Type CFrequencyEdit::UpdateEventType() {
    // One event type for every field of the process, taken the first time it is asked for.
    static const QEvent::Type type = [] {
        const int number = QEvent::registerEventType();
        if (number < 0) {
            GetLogfile().Write("Messages", "No Qt event type left for m_nMsgUpdate");
            return QEvent::None;
        }
        return static_cast<QEvent::Type>(number);
    }();
    return type;
}

void CFrequencyEdit::SetCourierFont() {
    setFont(CreateCourierFont(kFontPoints, false));
}

void CFrequencyEdit::SetMultiplier(std::uint32_t multiplier) {
    Frequency().SetMultiplier(multiplier);
}

void CFrequencyEdit::SetValue(std::uint32_t hz) {
    const CActionScope scope(*this);
    Frequency().SetValue(hz);
    if (Model().HasMask()) {
        Redisplay(Model().NextInputPosition(0));
    } else {
        // Whole units only: 14250999 with a multiplier of 1000 shows 14250.
        setText(QString::number(hz / Frequency().GetMultiplier()));
    }
}

std::uint32_t CFrequencyEdit::GetValue() const {
    if (!Model().HasMask()) {
        // Text that is no number counts as 0. The product is taken in 64 bits so that it can be
        // compared with the limit before narrowing: 5000000 times 1000 exceeds it and gives
        // kMaxValue.
        const std::uint64_t shown = text().trimmed().toULongLong();
        const std::uint64_t hz = shown * Frequency().GetMultiplier();
        return hz > CFrequencyModel::kMaxValue ? CFrequencyModel::kMaxValue
                                               : static_cast<std::uint32_t>(hz);
    }
    return Frequency().GetValue();
}

bool CFrequencyEdit::Reformat() {
    const CActionScope scope(*this);
    // With a selection the cursor may be at either end, so the selection's start is used.
    const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
    if (Frequency().Reformat()) {
        Redisplay(caret);
    }
    return true;
}

bool CFrequencyEdit::ValidateInput() {
    return Reformat();
}

void CFrequencyEdit::PostUpdate() {
    QCoreApplication::postEvent(this, new QEvent(UpdateEventType()));
}

bool CFrequencyEdit::event(QEvent* event) {
    if (event->type() == UpdateEventType()) {
        ValidateInput();
        return true;
    }
    return CMyOXMaskedEdit::event(event);
}

void CFrequencyEdit::changeEvent(QEvent* event) {
    CMyOXMaskedEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        PaintFace();  // a no-op once the face colours are in place
    }
}

// The whole face, above and below the text line too, in the window colour, or in the button
// face colour while the field is disabled.
void CFrequencyEdit::PaintFace() {
    QPalette face = palette();
    const QColor window = face.color(QPalette::Active, QPalette::Base);
    const QColor button = face.color(QPalette::Active, QPalette::Button);
    // setPalette raises PaletteChange, which leads back here through changeEvent; the second pass
    // finds both colours in place and stops.
    if (face.color(QPalette::Disabled, QPalette::Base) == button &&
        face.color(QPalette::Inactive, QPalette::Base) == window) {
        return;
    }
    face.setColor(QPalette::Inactive, QPalette::Base, window);
    face.setColor(QPalette::Disabled, QPalette::Base, button);
    setPalette(face);
}

}  // namespace kestrel
