// The run-time state of a show shared by the engine and the saver windows:
// show parameters, scene geometry, the scene lists and the pre-rendered
// sizes. The surfaces the show draws with are its SceneBuffers.
#pragma once

#include "engine/SizeTable.h"
#include "platform/WindowSystem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nimbolo {

// One flying picture (the message or the image). Positions are scene columns
// and rows in the enhanced motion model, offsets from the centre in the stock
// model.
struct PicRecord {
    float X = 0.0F;
    std::int32_t XStep = 0;
    float Y = 0.0F;
    std::int32_t YStep = 0;
    float Depth = 0.0F;
    // Colour strip 0 to 4 in random-colour message mode.
    std::int16_t ColourIndex = 0;
};

// One star: the same motion fields, plus its grey level in the stock model
// (values above 255 show as 255).
struct StarRecord {
    float X = 0.0F;
    std::int32_t XStep = 0;
    float Y = 0.0F;
    std::int32_t YStep = 0;
    float Depth = 0.0F;
    std::int16_t Brightness = 0;
};

// Everything is zero (empty lists, empty text, false) when the process
// starts. Booleans held as 16-bit integers are -1 for true and 0 for false;
// any non-zero value reads as true.
struct ShowState {
    // Show parameters, set by StartShow.
    std::int16_t WarpSpeed = 0;
    std::int16_t ZoomDivisor = 0;
    std::int16_t SizeLevels = 0;
    float WarpRamp = 0.0F;
    std::int16_t PicsEnabled = 0;
    // Set by the windows' input handlers; ends the show loop.
    bool StopRequested = false;

    // Scene geometry, set by the saver window while it loads.
    std::int32_t SceneWidth = 0;
    std::int32_t SceneHeight = 0;
    std::int32_t CentreX = 0;
    std::int32_t CentreY = 0;

    // Mode, set by start-up.
    std::int16_t PreviewMode = 0;
    WindowId PreviewParent = 0;

    // The scene. Pics and Stars are addressed 1 to n by the routines of the
    // engine (element i - 1 here); DrawOrder holds those 1-based indexes,
    // shallowest picture first.
    std::vector<PicRecord> Pics;
    std::vector<StarRecord> Stars;
    std::vector<std::int16_t> DrawOrder;
    // Colour of the most recently placed picture; kept across shows.
    std::int32_t LastColourIndex = 0;

    // Where each size lies in the strips (PrepareSprites); keeps entries that
    // a later preparation does not write.
    nimbolo::SizeTable SizeTable;

    // Shared with the full-screen window's exit rules.
    std::int16_t MouseMoveCount = 0;
    float LastMouseX = 0.0F;
    float LastMouseY = 0.0F;
    std::int16_t PasswordEnabled = 0;

    // The program's directory with one trailing separator.
    std::string AppPath;
    // The About dialog was opened from the setup dialog.
    std::int16_t AboutFromSetup = 0;
};

} // namespace nimbolo
