// The size levels a show prepares and the level a picture's depth asks for.
#include "engine/SizeTable.h"

#include "engine/CheckedMath.h"
#include "engine/ShowContext.h"
#include "engine/ShowState.h"
#include "settings/Settings.h"

#include <algorithm>

namespace nimbolo {

std::int16_t TopSizeLevel(const ShowContext& show) {
    std::int32_t top = show.settings.IsImage != 0 ? SizeTable::Levels : show.settings.UserFntSz;
    if (show.state.PreviewMode != 0) {
        top /= 2;
    }
    return static_cast<std::int16_t>(std::clamp(top, 1, SizeTable::Levels));
}

std::optional<std::int16_t> SizeLevelForDepth(float depth, std::int16_t sizeLevels) {
    std::int16_t level = 0;
    if (!TryRound(static_cast<double>(depth) * (sizeLevels / 15.0), level)) {
        return std::nullopt;
    }
    return level;
}

} // namespace nimbolo
