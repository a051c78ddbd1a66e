// Parameter rows print as their name rather than as raw bytes (which would
// include their padding). A test file inside a namespace of its own brings it
// in with `using test::PrintTo;` so that GoogleTest finds it.
#pragma once

#include <ostream>

namespace nimbolo::test {

template <typename Row>
requires requires(const Row& row) {
    row.name;
}
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

} // namespace nimbolo::test
