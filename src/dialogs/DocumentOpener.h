// Opening a file in the program the desktop associates with its type, with
// the result codes of the shell's "open" verb.
#pragma once

#include <string>

namespace nimbolo {

namespace OpenResult {
// No program could be started: resources ran out.
constexpr int OutOfMemory = 8;
// No program is associated with the file, or no opener is installed.
constexpr int NoAssociation = 31;
// Codes from 32 on mean the program was started.
constexpr int Started = 42;
} // namespace OpenResult

class DocumentOpener {
public:
    virtual ~DocumentOpener() = default;
    // Starts the associated program on the file and returns at once: a
    // result from 0 to 31 is a failure, anything else success.
    virtual int Open(const std::string& path) = 0;
};

// The freedesktop opener: `xdg-open` found on PATH, given the path as its one
// argument and started directly (never through a shell), detached from us.
class XdgDocumentOpener final : public DocumentOpener {
public:
    int Open(const std::string& path) override;
};

} // namespace nimbolo
