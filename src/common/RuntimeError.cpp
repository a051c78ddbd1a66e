// Run-time failures: the run time's standard wording for each error number and
// the exception that carries number and wording.
#include "common/RuntimeError.h"

#include <algorithm>
#include <array>
#include <utility>

namespace nimbolo {

namespace {

// One row of the wording table. The text views a string literal, so a row needs no storage of its
// own.
struct Description {
    int number;
    std::string_view text;
};

// Sorted by number for the binary search below.
constexpr std::array kDescriptions = {
    Description{3, "Return without GoSub"},
    Description{5, "Invalid procedure call or argument"},
    Description{6, "Overflow"},
    Description{7, "Out of memory"},
    Description{9, "Subscript out of range"},
    Description{10, "This array is fixed or temporarily locked"},
    Description{11, "Division by zero"},
    Description{13, "Type mismatch"},
    Description{14, "Out of string space"},
    Description{28, "Out of stack space"},
    Description{48, "Error in loading DLL"},
    Description{51, "Internal error"},
    Description{52, "Bad file name or number"},
    Description{53, "File not found"},
    Description{54, "Bad file mode"},
    Description{55, "File already open"},
    Description{57, "Device I/O error"},
    Description{58, "File already exists"},
    Description{61, "Disk full"},
    Description{62, "Input past end of file"},
    Description{67, "Too many files"},
    Description{68, "Device unavailable"},
    Description{70, "Permission denied"},
    Description{71, "Disk not ready"},
    Description{75, "Path/File access error"},
    Description{76, "Path not found"},
    Description{91, "Object variable or With block variable not set"},
    Description{94, "Invalid use of Null"},
    Description{321, "Invalid file format"},
    Description{364, "Object was unloaded"},
    Description{367, "Can't load control file"},
    Description{380, "Invalid property value"},
    Description{384, "A form can't be moved or sized while minimized or maximized"},
    Description{400, "Form already displayed; can't show modally"},
    Description{401, "Can't show non-modal form when modal form is displayed"},
    Description{424, "Object required"},
    Description{429, "ActiveX component can't create object"},
    Description{438, "Object doesn't support this property or method"},
    Description{453, "Specified DLL function not found"},
    Description{480, "Can't create AutoRedraw image"},
    Description{481, "Invalid picture"},
};

// This is checked at compile time: a row added out of number order stops the build rather than
// making the binary search below miss entries.
static_assert(std::is_sorted(kDescriptions.begin(), kDescriptions.end(),
                             [](const Description& a, const Description& b) { return a.number < b.number; }));

// Returned for every number without a row, including negative numbers and numbers that fall
// between rows, such as 4 or 12.
constexpr std::string_view kUnknownDescription = "Application-defined or object-defined error";

} // namespace

// lower_bound stops at the first row whose number is not below the one asked for, so a hit also
// needs an equal number. For 12 the search stops at 13, which is not equal, so the fallback text
// is returned.
std::string_view StandardDescription(int number) {
    const auto found = std::lower_bound(kDescriptions.begin(), kDescriptions.end(), number,
                                        [](const Description& entry, int n) { return entry.number < n; });
    if (found != kDescriptions.end() && found->number == number) {
        return found->text;
    }
    return kUnknownDescription;
}

// Delegates with a copy of the standard wording, so RuntimeError(6) carries "Overflow" both as
// Description() and as what().
RuntimeError::RuntimeError(int number) : RuntimeError(number, std::string(StandardDescription(number))) {}

// The base is initialised before the members, so what() receives the full text before it is moved
// into description_.
RuntimeError::RuntimeError(int number, std::string description)
    : std::runtime_error(description), number_(number), description_(std::move(description)) {}

// Always throws, so control never comes back to the caller, as the [[noreturn]] declaration
// promises.
void Raise(int number) {
    throw RuntimeError(number);
}

} // namespace nimbolo
