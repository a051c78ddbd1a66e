// xdg-open started as a detached process with the path as its only argument,
// so that no character of the path can change what runs.
#include "dialogs/DocumentOpener.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace nimbolo {

int XdgDocumentOpener::Open(const std::string& path) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        return OpenResult::NoAssociation;
    }
    // The opener was found and is executable: failing to start it means the
    // system could not make a process.
    // An absolute path never starts with '-', so the opener cannot read it as
    // one of its options.
    const QString absolute = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    if (!QProcess::startDetached(opener, {absolute})) {
        return OpenResult::OutOfMemory;
    }
    return OpenResult::Started;
}

} // namespace nimbolo
