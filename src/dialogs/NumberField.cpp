// A number field's events: the scroll bar writes the field and the box, the
// box is checked when it loses the focus.
#include "dialogs/NumberField.h"

#include "dialogs/FocusEvents.h"
#include "dialogs/FormUnits.h"
#include "dialogs/NumericText.h"
#include "dialogs/ScrollBarControl.h"
#include "platform/SystemServices.h"
#include "settings/Settings.h"
#include "common/Conversions.h"
#include "common/ProgramIdentity.h"
#include "common/RuntimeError.h"

#include <QLineEdit>

namespace nimbolo {

NumberField::NumberField(QLineEdit* box, ScrollBarControl* bar, const NumberFieldRule& rule,
                         Settings& settings, SystemServices& services, FocusEvents& focus)
    : QObject(box), box_(box), bar_(bar), rule_(rule), settings_(settings), services_(services) {
    connect(bar_, &ScrollBarControl::Change, this, [this](std::int16_t value) {
        Field() = value;
        ShowField();
    });
    connect(box_, &QLineEdit::textChanged, this,
            [this](const QString& text) { entry_ = text.toStdString(); });
    focus.Watch(
        bar_, [this] { SetBackColor(box_, FormColour::Highlight); },
        [this] { SetBackColor(box_, FormColour::White); });
    focus.Watch(
        box_,
        [this] {
            box_->selectAll();
            SetBackColor(box_, FormColour::Highlight);
        },
        [this] { BoxLostFocus(); });
}

std::int16_t& NumberField::Field() const {
    return settings_.*(rule_.field);
}

void NumberField::ShowField() {
    box_->setText(QString::fromStdString(DecimalText(Field())));
}

void NumberField::Load() {
    SkipOnFailure([&] { ShowField(); });
    SkipOnFailure([&] { bar_->SetValue(Field()); });
}

void NumberField::BoxLostFocus() {
    SetBackColor(box_, FormColour::White);
    const std::optional<std::int32_t> value = RoundedNumericValue(entry_);
    if (value && *value >= rule_.low && *value <= rule_.high) {
        Field() = static_cast<std::int16_t>(*value);
    } else {
        services_.ShowExclamation(rule_.message, ProgramTitle);
        ShowField();
        box_->setFocus(Qt::OtherFocusReason);
    }
    // Raises the bar's Change, which rewrites the box, only when the value
    // moves; a field from the file outside the range leaves the bar alone.
    SkipOnFailure([&] { bar_->SetValue(Field()); });
}

} // namespace nimbolo
