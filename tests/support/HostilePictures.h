// Picture files made to hurt whoever decodes them: SVGs whose references
// recurse, fan out or name a FIFO, compression bombs in PNG text chunks and
// in SVGZ, SVGs full of huge embedded pictures, an XPM of 60,000 colours.
// Each is made by the test that uses it, in a folder of its own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nimbolo::test {

struct HostilePicture {
    const char* name;
    // The file's name: the content decides the format, the ending helps a
    // reader of the test.
    const char* file;
    // Writes the file into `folder` (with anything it refers to) and returns
    // its path.
    std::function<std::string(const std::string& folder)> make;
    // Whether the picture fails to load (a crash, a hang, a limit hit) or
    // loads as something harmless: a picture whose pixels are sound once the
    // bomb beside them is left out. Nothing where either may happen: the
    // renderer's own defences (some versions of Qt's SVG renderer stop a
    // recursion, others crash on it) or the machine's speed decide.
    std::optional<bool> refused;
};

// The colour the hostile pictures draw in wherever they draw.
inline constexpr unsigned HostileColour = 0xC828A0; // 0xRRGGBB

const std::vector<HostilePicture>& HostilePictures();

} // namespace nimbolo::test
