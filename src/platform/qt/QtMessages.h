// What of Qt's own messages reaches standard error. Qt's notes about the
// runtime folder (XDG_RUNTIME_DIR missing or unusable, as hosts and sudo
// leave it) are never shown: they concern no part of the program's work.
#pragma once

namespace nimbolo {

enum class QtMessageLevel {
    // Qt's messages as Qt prints them, less the runtime folder's notes.
    AllButRuntimeFolder,
    // Only critical and fatal messages, each one line after the program's name.
    CriticalOnly,
};

// Installs the filter for the process; `program` must outlive it.
void FilterQtMessages(QtMessageLevel level, const char* program);

} // namespace nimbolo
