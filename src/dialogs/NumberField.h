// One of the setup dialog's two number fields: a text box and the scroll bar
// that sits over its right end, both editing one 16-bit Settings field within
// a range, with the validation message when the box holds something else.
#pragma once

#include "settings/Settings.h"

#include <QObject>

#include <cstdint>
#include <string>
#include <string_view>

class QLineEdit;

namespace nimbolo {

class SystemServices;
class FocusEvents;
class ScrollBarControl;

struct NumberFieldRule {
    std::int16_t Settings::*field;
    std::int16_t low;
    std::int16_t high;
    std::string_view message;
};

// "# of Pics" and "# of Stars".
inline constexpr NumberFieldRule PicturesRule{
    &Settings::NumPics, 5, 75, "Invalid Value.  Please set the number of images between 5 and 75."};
inline constexpr NumberFieldRule StarsRule{&Settings::NumStars, 10, 200,
                                           "Invalid Value.  Please set the star ratio between 10 and 200."};

class NumberField final : public QObject {
    Q_OBJECT

public:
    NumberField(QLineEdit* box, ScrollBarControl* bar, const NumberFieldRule& rule, Settings& settings,
                SystemServices& services, FocusEvents& focus);

    // Loading: the box shows the field and the scroll bar is set to it (a
    // field outside the bar's range leaves the bar where it is).
    void Load();

    // The latest text of the box (`PicsEntry`, `StarsEntry`).
    const std::string& Entry() const { return entry_; }

private:
    void ShowField();
    void BoxLostFocus();
    std::int16_t& Field() const;

    QLineEdit* box_;
    ScrollBarControl* bar_;
    NumberFieldRule rule_;
    Settings& settings_;
    SystemServices& services_;
    std::string entry_;
};

} // namespace nimbolo
