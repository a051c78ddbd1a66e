// What a piece of code writes to this process's standard error.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace nimbolo::test {

// Everything written to standard error while `body` runs.
template <typename Body> std::string StandardErrorOf(Body&& body) {
    char name[] = "/tmp/nimbolo-stderr-XXXXXX";
    const int file = mkstemp(name);
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(file, STDERR_FILENO);
    body();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(file);
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    unlink(name);
    return text.str();
}

} // namespace nimbolo::test
