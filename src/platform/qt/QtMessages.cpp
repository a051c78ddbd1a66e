// A Qt message handler in front of Qt's default one.
#include "platform/qt/QtMessages.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace nimbolo {
namespace {

// FilterQtMessages sets these before installing Filter, which reads them on every message.
QtMessageLevel level = QtMessageLevel::AllButRuntimeFolder;
const char* programName = "";
QtMessageHandler qtDefault = nullptr;

bool AboutTheRuntimeFolder(const QString& message) {
    return message.contains(QLatin1String("XDG_RUNTIME_DIR")) ||
           message.contains(QLatin1String("runtime directory"));
}

void Filter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Notes about the runtime folder are dropped at every level.
    if (AboutTheRuntimeFolder(message)) {
        return;
    }
    // Critical and fatal messages are printed here without Qt's formatting; all others are
    // dropped.
    if (level == QtMessageLevel::CriticalOnly) {
        if (type == QtCriticalMsg || type == QtFatalMsg) {
            std::fprintf(stderr, "%s: %s\n", programName, message.toLocal8Bit().constData());
        }
        return;
    }
    if (qtDefault != nullptr) {
        qtDefault(type, context, message);
    }
}

} // namespace

void FilterQtMessages(QtMessageLevel messageLevel, const char* program) {
    level = messageLevel;
    programName = program;
    QtMessageHandler previous = qInstallMessageHandler(Filter);
    // A second call gets Filter itself back; keeping the first handler stops Filter from handing
    // messages on to itself.
    if (previous != Filter) {
        qtDefault = previous;
    }
}

} // namespace nimbolo
