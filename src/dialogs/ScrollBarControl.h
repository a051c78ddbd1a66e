// A vertical scroll bar with the toolkit's Min and Max: Min is the top end and
// may be larger than Max, so that the up arrow raises the value.
#pragma once

#include <QScrollBar>

#include <cstdint>

namespace nimbolo {

class ScrollBarControl final : public QScrollBar {
    Q_OBJECT

public:
    // Min at the top, Max at the bottom; the value starts at min(Min, Max).
    // Arrow and page clicks change the value by 1.
    ScrollBarControl(std::int16_t min, std::int16_t max, QWidget* parent = nullptr);

    std::int16_t Value() const;
    // A value outside Min to Max fails with run-time error 380 and changes
    // nothing. Raises Change when the value really changes.
    void SetValue(std::int32_t value);

signals:
    // The value changed: an arrow or page click, a key, the program, or the
    // thumb being dragged.
    void Change(std::int16_t value);

private:
    std::int32_t ToRaw(std::int32_t value) const { return inverted_ ? -value : value; }

    bool inverted_;
};

} // namespace nimbolo
