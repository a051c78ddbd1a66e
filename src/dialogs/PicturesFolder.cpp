// The pictures folder from the XDG user folders, read through Qt (which reads
// user-dirs.dirs itself; no program is started), checked to exist.
#include "dialogs/PicturesFolder.h"

#include "common/CommonRoutines.h"

#include <QDir>
#include <QStandardPaths>

namespace nimbolo {

std::string UserPicturesFolder() {
    const QString home = QDir::homePath();
    for (const QString& folder : {QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                                  home + QStringLiteral("/Pictures")}) {
        if (!folder.isEmpty() && QDir(folder).exists()) {
            return QDir(folder).absolutePath().toStdString() + "/";
        }
    }
    return JoinPath(home.toStdString(), "");
}

} // namespace nimbolo
