// A message in a warning box; the call returns when the box is closed.
#include "dialogs/MessageBoxServices.h"

#include <QMessageBox>
#include <QString>

namespace nimbolo {

void MessageBoxServices::ShowExclamation(std::string_view message, std::string_view caption) {
    QMessageBox box(
        QMessageBox::Warning, QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())),
        QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())), QMessageBox::Ok);
    box.exec();
}

} // namespace nimbolo
