// The system services of a program with dialogs: as QtSystemServices, but a
// message comes up in a modal message box with an OK button. It needs the
// QApplication of Qt Widgets.
#pragma once

#include "platform/qt/QtSystemServices.h"

namespace nimbolo {

class MessageBoxServices final : public QtSystemServices {
public:
    void ShowExclamation(std::string_view message, std::string_view caption) override;
};

} // namespace nimbolo
