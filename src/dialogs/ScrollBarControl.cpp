// The toolkit's scroll bar over QScrollBar. Qt's minimum is always at the top,
// so a bar whose top end is the larger value runs on negated values.
#include "dialogs/ScrollBarControl.h"

#include "common/RuntimeError.h"

#include <algorithm>

namespace nimbolo {

namespace {
constexpr int InvalidPropertyValue = 380;
}

ScrollBarControl::ScrollBarControl(std::int16_t min, std::int16_t max, QWidget* parent)
    : QScrollBar(Qt::Vertical, parent), inverted_(min > max) {
    setRange(std::min(ToRaw(min), ToRaw(max)), std::max(ToRaw(min), ToRaw(max)));
    setSingleStep(1);
    setPageStep(1);
    setValue(ToRaw(std::min(min, max)));
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QScrollBar::valueChanged, this,
            [this](int raw) { emit Change(static_cast<std::int16_t>(inverted_ ? -raw : raw)); });
}

std::int16_t ScrollBarControl::Value() const {
    return static_cast<std::int16_t>(inverted_ ? -value() : value());
}

void ScrollBarControl::SetValue(std::int32_t value) {
    const std::int32_t raw = ToRaw(value);
    if (raw < minimum() || raw > maximum()) {
        Raise(InvalidPropertyValue);
    }
    setValue(raw);
}

} // namespace nimbolo
