// Where the running program lives and what it was asked to do.
#pragma once

#include <string>

namespace nimbolo {

// The folder of the running executable (from /proc/self/exe), without a
// trailing '/'; the current folder when it cannot be read.
std::string ProgramDirectory();

// The arguments after the program's name, joined by single blanks.
std::string ArgumentText(int argc, const char* const* argv);

} // namespace nimbolo
