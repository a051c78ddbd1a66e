// RenderFrame: one frame of the warp field. Stars, then the depth sort, then
// the pictures, each in the stock or the enhanced motion model, composed in
// the back buffer; what changed is copied to the window.
#include "engine/RenderFrame.h"

#include "common/Random.h"
#include "engine/ChangedArea.h"
#include "engine/CheckedMath.h"
#include "engine/Scene.h"
#include "engine/ShowState.h"
#include "settings/Settings.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>

namespace nimbolo {
namespace {

constexpr ColorRef White = 0xFFFFFF;

// The working values of one frame. They start at 0 with every frame and carry
// over from one entry to the next within it, so a step that fails leaves the
// value the previous entry computed.
struct FrameValues {
    float F = 0.0F;
    float DX = 0.0F;
    float DY = 0.0F;
    std::int16_t OX = 0;
    std::int16_t OY = 0;
    std::int32_t SX = 0;
    std::int32_t SY = 0;
    std::int16_t L = 0;
    std::int16_t HW = 0;
    std::int16_t HH = 0;
    std::int32_t PX = 0;
    std::int32_t PY = 0;
};

// The stock model's per-frame drift, (WarpSpeed * 3) \ (centre \ 3) with the
// product in 16 bits; empty when it cannot be computed (a centre below 3),
// which keeps that coordinate still for the frame.
std::optional<std::int32_t> StockDrift(std::int16_t warpSpeed, std::int32_t centre) {
    std::optional<std::int32_t> drift;
    SkipOnFailure([&] {
        const auto product = CheckedInteger<std::int16_t>(std::int32_t{warpSpeed} * 3);
        drift = CheckedInteger<std::int32_t>(CheckedQuotient(product, centre / 3));
    });
    return drift;
}

// Grey of a stock star; levels above 255 show as 255.
ColorRef StarGrey(std::int16_t brightness) {
    const int level = std::clamp<int>(brightness, 0, 255);
    return RGB(level, level, level);
}

class Frame {
public:
    explicit Frame(ShowContext& show)
        : show_(show), settings_(show.settings), state_(show.state), back_(show.state.BackBuffer.Surface),
          zoom_(show.state.ZoomDivisor), top_(TopSizeLevel(show)) {}

    // The scene moves first and records what to draw; then the buffer is
    // blackened (except where a picture will overwrite everything) and the
    // stars and pictures are drawn in the order they were recorded.
    void Compose() {
        const bool stock = settings_.StockField != 0;
        if (stock) {
            driftX_ = StockDrift(state_.WarpSpeed, state_.CentreX);
            driftY_ = StockDrift(state_.WarpSpeed, state_.CentreY);
        }
        if (settings_.StarEnabl != 0) {
            stock ? StockStars() : EnhancedStars();
        }
        if (state_.PicsEnabled != 0) {
            SortByDepth();
            stock ? StockPictures() : EnhancedPictures();
        }
        Blacken();
        for (const StarDraw& star : stars_) {
            PaintStar(star);
        }
        for (const PictureDraw& picture : pictures_) {
            PaintPicture(picture);
        }
    }

private:
    // A star as the motion step left it: a point, or a disc in a box.
    struct StarDraw {
        std::int32_t x1;
        std::int32_t y1;
        std::int32_t x2;
        std::int32_t y2;
        ColorRef colour;
        bool disc;
    };
    // A picture's level, place and colour when it was drawn.
    struct PictureDraw {
        std::int16_t level;
        std::int32_t x;
        std::int32_t y;
        std::int16_t colourIndex;
    };

    // Step 1, the black frame: what the last frame drew is blackened (all of
    // it when that is unknown); the rest of the buffer is black already.
    // Tiles that a picture of this frame overwrites whole are left as they
    // are: nothing of them survives the picture.
    void Blacken() {
        DirtyRegion& dirty = state_.BackBufferDirty;
        const auto clear = [&](const DirtyRegion::Rect& rect) {
            BitBlt(back_, rect.x, rect.y, rect.width, rect.height, back_, 0, 0, RasterOp::BLACKNESS);
        };
        if (dirty.Whole()) {
            clear({0, 0, state_.SceneWidth, state_.SceneHeight});
        } else {
            TileCover& cover = state_.BackBufferCover;
            cover.Reset(state_.SceneWidth, state_.SceneHeight);
            for (const PictureDraw& picture : pictures_) {
                CoverPicture(cover, picture);
            }
            dirty.ForEachToClear(cover, state_.SceneWidth, state_.SceneHeight, clear);
        }
        dirty.MarkClean();
    }

    // How a picture is copied: from which strip (none when there is nothing
    // to copy), and whether through the mask.
    struct PictureCopy {
        const Surface* strip = nullptr;
        bool transparent = false;
    };
    PictureCopy CopyFor(const PictureDraw& picture) const {
        const std::vector<MemorySurface>& strips = state_.SpriteStrips;
        if (strips.empty()) {
            return {};
        }
        if (settings_.IsImage == 0 && settings_.RandColor != 0) {
            // Random colours are drawn opaque, even with transparency on.
            const auto index = static_cast<std::size_t>(picture.colourIndex);
            return {picture.colourIndex >= 0 && index < strips.size() ? &strips[index].Surface : nullptr,
                    false};
        }
        return {&strips.front().Surface, settings_.TransPrnt != 0};
    }

    // Marks the tiles that the picture's copy overwrites whole: the tiles
    // inside an opaque copy from a strip that holds the whole level, or, for
    // a planned transparent copy, the tiles inside the strip's opaque runs on
    // every row of the tile.
    void CoverPicture(TileCover& cover, const PictureDraw& picture) const {
        const SizeEntry& entry = state_.SizeTable.Level(picture.level);
        const PictureCopy copy = CopyFor(picture);
        const TransparentRuns& runs = state_.MaskRuns;
        if (copy.strip == nullptr || (copy.transparent && runs.IsEmpty())) {
            return;
        }
        const bool planned = copy.transparent;
        if (!planned) {
            const PixelBuffer& pixels = copy.strip->Pixels();
            if (pixels.IsEmpty() || entry.Top < 0 || entry.Width > pixels.width ||
                std::int64_t{entry.Top} + entry.Height > pixels.height) {
                return;
            }
        }
        const std::int64_t top = picture.y;
        const std::int64_t bottom = top + entry.Height;
        // The rows of tiles that lie inside the picture's rows.
        const std::int64_t firstRow =
            std::max<std::int64_t>((top + TileCover::TileHeight - 1) / TileCover::TileHeight, 0);
        for (auto row = static_cast<std::int32_t>(std::min<std::int64_t>(firstRow, cover.Rows()));
             row < cover.Rows() && cover.RowEnd(row) <= bottom; ++row) {
            const std::int32_t rowTop = cover.RowTop(row);
            const std::int32_t rowEnd = cover.RowEnd(row);
            std::int64_t left = picture.x;
            std::int64_t right = left + entry.Width;
            if (planned) {
                for (std::int32_t y = rowTop; y < rowEnd && left < right; ++y) {
                    const TransparentRuns::Run run =
                        runs.WidestCopy(static_cast<std::int32_t>(entry.Top + (y - top)));
                    left = std::max<std::int64_t>(left, std::int64_t{picture.x} + run.start);
                    right = std::min<std::int64_t>(right, std::int64_t{picture.x} + run.start + run.length);
                }
            }
            if (left < right) {
                cover.CoverColumns(row, left, right);
            }
        }
    }

    void MarkDrawn(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
        state_.BackBufferDirty.Add(x, y, width, height, state_.SceneWidth, state_.SceneHeight);
    }

    void DrawPoint(std::int32_t x, std::int32_t y, ColorRef colour) {
        stars_.push_back({x, y, x, y, colour, false});
    }

    void DrawDisc(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
        stars_.push_back({x1, y1, x2, y2, White, true});
    }

    // A disc box's corners may come in either order.
    void PaintStar(const StarDraw& star) {
        if (!star.disc) {
            SetPixelV(back_, star.x1, star.y1, star.colour);
            MarkDrawn(star.x1, star.y1, 1, 1);
            return;
        }
        Ellipse(back_, star.x1, star.y1, star.x2, star.y2);
        const std::int64_t left = std::min(star.x1, star.x2);
        const std::int64_t top = std::min(star.y1, star.y2);
        MarkDrawn(left, top, std::max(star.x1, star.x2) - left + 1, std::max(star.y1, star.y2) - top + 1);
    }

    // Depth grows by a share of itself plus a constant; a zero ZoomDivisor
    // fails the division, and the step is skipped without raising.
    void Deepen(float& depth, double increment) {
        if (zoom_ != 0) {
            SkipOnFailure(
                [&] { depth = CheckedSingle(depth + static_cast<double>(depth) / zoom_ + increment); });
        }
    }

    void StockMove(float& coordinate, const std::optional<std::int32_t>& drift) {
        if (drift) {
            SkipOnFailure([&] { coordinate = CheckedSingle(coordinate * 1.05 + *drift); });
        }
    }

    bool OutsideStockField(float x, float y) const {
        return std::fabs(x) > static_cast<double>(state_.CentreX) ||
               std::fabs(y) > static_cast<double>(state_.CentreY);
    }

    // New offsets about the middle half of the scene around the centre.
    void StockRecycle(float& x, float& y) {
        const double r1 = show_.random.Next();
        SkipOnFailure([&] { x = CheckedSingle(r1 * state_.CentreX - state_.SceneWidth / 4); });
        const double r2 = show_.random.Next();
        SkipOnFailure([&] { y = CheckedSingle(r2 * state_.CentreY - state_.SceneHeight / 4); });
    }

    void StockStars() {
        for (StarRecord& star : state_.Stars) {
            StockMove(star.X, driftX_);
            StockMove(star.Y, driftY_);
            // Beyond 32,767 the step fails and the brightness stays (it shows
            // as 255 anyway).
            TryRound(star.Brightness * 1.2, star.Brightness);
            if (OutsideStockField(star.X, star.Y)) {
                StockRecycle(star.X, star.Y);
                const double r3 = show_.random.Next();
                SkipOnFailure([&] { star.Brightness = CheckedRound<std::int16_t>(r3 * 20 + 50); });
            }
        }
        for (const StarRecord& star : state_.Stars) {
            SkipOnFailure([&] {
                DrawPoint(CheckedRound<std::int32_t>(state_.SceneWidth / 2 + static_cast<double>(star.X)),
                          CheckedRound<std::int32_t>(state_.SceneHeight / 2 + static_cast<double>(star.Y)),
                          StarGrey(star.Brightness));
            });
        }
    }

    // One axis of the enhanced model: the outward step DX (or DY) of speed
    // factor times F, the signed box size SX (or SY) of a star, and the
    // offset from the centre OX (or OY); then the move. `boxDivisor` is 8
    // horizontally and 6 vertically.
    template <typename Entry>
    void EnhancedAxis(Entry& entry, float& coordinate, std::int32_t speedFactor, std::int32_t centre,
                      float& step, std::int32_t* boxSize, double boxDivisor, std::int16_t& offset) {
        const double depth = entry.Depth;
        if (coordinate < static_cast<double>(centre)) {
            SkipOnFailure([&] { step = CheckedSingle(-static_cast<double>(speedFactor) * values_.F); });
            if (boxSize != nullptr) {
                SkipOnFailure(
                    [&] { *boxSize = CheckedRound<std::int32_t>(-2 - (depth - step) / boxDivisor); });
                if (*boxSize > -3) {
                    *boxSize = -3;
                }
            }
        } else {
            SkipOnFailure([&] { step = CheckedSingle(static_cast<double>(speedFactor) * values_.F); });
            if (boxSize != nullptr) {
                SkipOnFailure(
                    [&] { *boxSize = CheckedRound<std::int32_t>(2 + (depth + step) / boxDivisor); });
                if (*boxSize < 3) {
                    *boxSize = 3;
                }
            }
        }
        SkipOnFailure([&] { offset = CheckedRound<std::int16_t>(coordinate - static_cast<double>(centre)); });
        // Divisions by ZoomDivisor; a zero divisor fails the move.
        if (zoom_ != 0) {
            SkipOnFailure([&] {
                coordinate = CheckedSingle(coordinate + static_cast<double>(step) +
                                           offset / static_cast<double>(zoom_) / zoom_);
            });
        }
    }

    void EnhancedStars() {
        for (std::size_t k = 0; k < state_.Stars.size(); ++k) {
            StarRecord& star = state_.Stars[k];
            Deepen(star.Depth, 0.25);
            SkipOnFailure(
                [&] { values_.F = CheckedSingle(static_cast<double>(star.Depth) * state_.WarpRamp); });
            EnhancedAxis(star, star.X, star.XStep, state_.CentreX, values_.DX, &values_.SX, 8.0, values_.OX);
            EnhancedAxis(star, star.Y, star.YStep, state_.CentreY, values_.DY, &values_.SY, 6.0, values_.OY);

            // Far stars are single white pixels; near ones discs whose box
            // reaches away from the centre.
            if (std::abs(std::int64_t{values_.SX}) < 4 && std::abs(std::int64_t{values_.SY}) < 4) {
                SkipOnFailure([&] {
                    DrawPoint(CheckedRound<std::int32_t>(star.X), CheckedRound<std::int32_t>(star.Y), White);
                });
            } else {
                SkipOnFailure([&] {
                    DrawDisc(CheckedRound<std::int32_t>(star.X), CheckedRound<std::int32_t>(star.Y),
                             CheckedRound<std::int32_t>(static_cast<double>(star.X) + values_.SX),
                             CheckedRound<std::int32_t>(static_cast<double>(star.Y) + values_.SY));
                });
            }

            // Each test sees the star as the test before left it.
            const auto index = static_cast<std::int16_t>(k + 1);
            if (star.X < 0.0F || static_cast<double>(star.X) > state_.SceneWidth) {
                SpawnStar(show_, index);
            }
            if (star.Y < 0.0F || static_cast<double>(star.Y) > state_.SceneHeight) {
                SpawnStar(show_, index);
            }
            if (star.Depth > 30.0F) {
                SpawnStar(show_, index);
            }
        }
    }

    // The pictures far to near; equal depths keep the last frame's order.
    void SortByDepth() {
        std::vector<std::int16_t>& order = state_.DrawOrder;
        const auto valid = [&](std::int16_t index) {
            return index >= 1 && static_cast<std::size_t>(index) <= state_.Pics.size();
        };
        if (order.size() != state_.Pics.size() || !std::all_of(order.begin(), order.end(), valid)) {
            // Not a permutation of this scene's pictures: start again from 1 to n.
            order.resize(state_.Pics.size());
            for (std::size_t i = 0; i < order.size(); ++i) {
                order[i] = static_cast<std::int16_t>(i + 1);
            }
        }
        nimbolo::SortByDepth(order, state_.Pics);
    }

    PicRecord& Pic(std::int16_t index) { return state_.Pics[static_cast<std::size_t>(index - 1)]; }

    // L from the depth, clamped to 1 and the top level; HW and HH from it.
    void ChooseLevel(float depth) {
        // A level beyond 16 bits (a stock picture hovering for hundreds of
        // frames) fails, and L keeps the previous picture's value.
        if (const std::optional<std::int16_t> level = SizeLevelForDepth(depth, state_.SizeLevels)) {
            values_.L = *level;
        }
        if (values_.L > top_) {
            values_.L = top_;
        } else if (values_.L < 1) {
            values_.L = 1;
        }
        const SizeEntry& entry = state_.SizeTable.Level(values_.L);
        SkipOnFailure([&] { values_.HW = CheckedInteger<std::int16_t>(entry.Width / 2); });
        SkipOnFailure([&] { values_.HH = CheckedInteger<std::int16_t>(entry.Height / 2); });
    }

    // Marks what a planned transparent copy of the level at (PX, PY) may
    // change, one band of the clearing grid's rows at a time, so that the
    // blackening follows the picture's outline rather than its box.
    void MarkChanged(const TransparentRuns& runs, const SizeEntry& entry, const PictureDraw& picture) {
        if (runs.IsEmpty()) {
            MarkDrawn(picture.x, picture.y, entry.Width, entry.Height);
            return;
        }
        constexpr std::int64_t band = DirtyRegion::TileHeight;
        std::int64_t row = 0;
        while (row < entry.Height) {
            // Up to the next grid line of the scene (PX, PY may be negative).
            const std::int64_t sceneRow = std::int64_t{picture.y} + row;
            const std::int64_t rows =
                std::min<std::int64_t>(band - ((sceneRow % band) + band) % band, entry.Height - row);
            const TransparentRuns::Rect changed =
                runs.ChangedWithin({0, static_cast<std::int32_t>(entry.Top + row), entry.Width,
                                    static_cast<std::int32_t>(rows)});
            MarkDrawn(std::int64_t{picture.x} + changed.x, std::int64_t{picture.y} + changed.y - entry.Top,
                      changed.width, changed.height);
            row += rows;
        }
    }

    // Records the picture at (PX, PY) in the size level L, in its colour.
    void DrawPicture(const PicRecord& pic) {
        pictures_.push_back({values_.L, values_.PX, values_.PY, pic.ColourIndex});
    }

    // One or two rectangle copies from the prepared sizes.
    void PaintPicture(const PictureDraw& picture) {
        if (state_.SpriteStrips.empty()) {
            return;
        }
        const SizeEntry& entry = state_.SizeTable.Level(picture.level);
        const PictureCopy copy = CopyFor(picture);
        if (copy.transparent) {
            // The mask cuts black holes where the picture has colour; the OR
            // paints the picture into them. Without a mask (a message) the
            // first copy does nothing and the message is ORed over the scene.
            // Both copies in one pass over the back buffer, leaving out what
            // the mask keeps; only what may change needs blackening later.
            const TransparentRuns& runs = state_.MaskRuns;
            MarkChanged(runs, entry, picture);
            TransparentBitBlt(back_, picture.x, picture.y, entry.Width, entry.Height,
                              state_.MaskStrip.Surface, *copy.strip, 0, entry.Top, runs);
            return;
        }
        MarkDrawn(picture.x, picture.y, entry.Width, entry.Height);
        if (copy.strip != nullptr) {
            BitBlt(back_, picture.x, picture.y, entry.Width, entry.Height, *copy.strip, 0, entry.Top,
                   RasterOp::SRCCOPY);
        }
    }

    void StockPictures() {
        for (const std::int16_t index : state_.DrawOrder) {
            PicRecord& pic = Pic(index);
            StockMove(pic.X, driftX_);
            StockMove(pic.Y, driftY_);
            Deepen(pic.Depth, 0.2);
            if (OutsideStockField(pic.X, pic.Y)) {
                // Colour and speed factors stay: a stock picture keeps its
                // colour for the whole show.
                StockRecycle(pic.X, pic.Y);
                pic.Depth = 0.0F;
            }
        }
        for (const std::int16_t index : state_.DrawOrder) {
            const PicRecord& pic = Pic(index);
            ChooseLevel(pic.Depth);
            SkipOnFailure([&] {
                values_.PX = CheckedRound<std::int32_t>(state_.SceneWidth / 2 + static_cast<double>(pic.X) -
                                                        values_.HW);
            });
            SkipOnFailure([&] {
                values_.PY = CheckedRound<std::int32_t>(state_.SceneHeight / 2 + static_cast<double>(pic.Y) -
                                                        values_.HH);
            });
            DrawPicture(pic);
        }
    }

    void EnhancedPictures() {
        for (const std::int16_t index : state_.DrawOrder) {
            PicRecord& pic = Pic(index);
            Deepen(pic.Depth, 0.2);
            SkipOnFailure(
                [&] { values_.F = CheckedSingle(static_cast<double>(pic.Depth) * state_.WarpRamp); });
            EnhancedAxis(pic, pic.X, pic.XStep, state_.CentreX, values_.DX, nullptr, 1.0, values_.OX);
            EnhancedAxis(pic, pic.Y, pic.YStep, state_.CentreY, values_.DY, nullptr, 1.0, values_.OY);
            ChooseLevel(pic.Depth);
            SkipOnFailure(
                [&] { values_.PX = CheckedRound<std::int32_t>(static_cast<double>(pic.X) - values_.HW); });
            SkipOnFailure(
                [&] { values_.PY = CheckedRound<std::int32_t>(static_cast<double>(pic.Y) - values_.HH); });
            DrawPicture(pic);
            // Drawn once more at its old place; it shows at its new one from
            // the next frame on.
            const double x = pic.X;
            const double y = pic.Y;
            if (x < -values_.HW || x > state_.SceneWidth + static_cast<double>(values_.HW) ||
                y < -values_.HH || y > state_.SceneHeight + static_cast<double>(values_.HH) ||
                pic.Depth > 60.0F) {
                SpawnPic(show_, index);
            }
        }
    }

    ShowContext& show_;
    const Settings& settings_;
    ShowState& state_;
    Surface& back_;
    const std::int16_t zoom_;
    const std::int16_t top_;
    FrameValues values_;
    std::vector<StarDraw> stars_;
    std::vector<PictureDraw> pictures_;
    std::optional<std::int32_t> driftX_;
    std::optional<std::int32_t> driftY_;
};

// A picture number with its depth as an unsigned key in the same order (both
// zeros the same key, as they compare equal).
struct KeyedPicture {
    std::uint32_t key;
    std::int16_t index;
};

std::uint32_t DepthKey(float depth) {
    const auto bits = std::bit_cast<std::uint32_t>(depth == 0.0F ? 0.0F : depth);
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// A stable sort by key, one byte a pass from the lowest; passes in which
// every key has the same byte are left out.
void RadixSort(std::vector<KeyedPicture>& entries, std::vector<KeyedPicture>& spare) {
    spare.resize(entries.size());
    for (int shift = 0; shift < 32; shift += 8) {
        std::array<std::size_t, 257> starts{};
        for (const KeyedPicture& entry : entries) {
            ++starts[((entry.key >> shift) & 0xFFu) + 1];
        }
        if (std::find(starts.begin(), starts.end(), entries.size()) != starts.end()) {
            continue;
        }
        for (std::size_t bucket = 1; bucket < starts.size(); ++bucket) {
            starts[bucket] += starts[bucket - 1];
        }
        for (const KeyedPicture& entry : entries) {
            spare[starts[(entry.key >> shift) & 0xFFu]++] = entry;
        }
        entries.swap(spare);
    }
}

} // namespace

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

void SortByDepth(std::vector<std::int16_t>& order, const std::vector<PicRecord>& pics) {
    const auto depth = [&](std::int16_t index) { return pics[static_cast<std::size_t>(index - 1)].Depth; };
    const auto nearer = [&](std::int16_t a, std::int16_t b) { return depth(a) < depth(b); };
    std::vector<KeyedPicture> keyed;
    std::vector<KeyedPicture> spare;
    // A NaN depth compares false both ways, so no picture passes it: the
    // stretches between NaNs sort on their own, as pairwise exchanges would.
    auto begin = order.begin();
    while (begin != order.end()) {
        const auto end =
            std::find_if(begin, order.end(), [&](std::int16_t index) { return std::isnan(depth(index)); });
        // Last frame's order is usually still right, or nearly.
        if (!std::is_sorted(begin, end, nearer)) {
            keyed.clear();
            for (auto at = begin; at != end; ++at) {
                keyed.push_back({DepthKey(depth(*at)), *at});
            }
            RadixSort(keyed, spare);
            std::transform(keyed.begin(), keyed.end(), begin,
                           [](const KeyedPicture& entry) { return entry.index; });
        }
        begin = end == order.end() ? end : end + 1;
    }
}

void ComposeFrame(ShowContext& show) {
    Frame(show).Compose();
}

void FrameTarget::CopyFrame(const Surface& frame, std::int32_t width, std::int32_t height) {
    BitBlt(WindowSurface(), 0, 0, width, height, frame, 0, 0, RasterOp::SRCCOPY);
    Present();
}

void FrameTarget::CopyFrameParts(const Surface& frame, std::int32_t width, std::int32_t height,
                                 const std::vector<DirtyRegion::Rect>&) {
    CopyFrame(frame, width, height);
}

void RenderFrame(ShowContext& show, FrameTarget& target) {
    ShowState& state = show.state;
    const DirtyRegion& drawn = state.BackBufferDirty;
    // What the last frame drew is black after the compose: it changes too.
    // Without a record of it, the whole frame goes.
    const bool parts = !drawn.Whole();
    ChangedArea& changed = state.FrameChanges;
    const auto addDrawn = [&] {
        for (const DirtyRegion::Rect& rect : drawn.Rects()) {
            changed.Add(rect);
        }
    };
    if (parts) {
        changed.Reset(state.SceneWidth, state.SceneHeight);
        addDrawn();
    }
    ComposeFrame(show);
    if (!parts || drawn.Whole()) {
        target.CopyFrame(state.BackBuffer.Surface, state.SceneWidth, state.SceneHeight);
        return;
    }
    addDrawn();
    target.CopyFrameParts(state.BackBuffer.Surface, state.SceneWidth, state.SceneHeight, changed.Rects());
}

} // namespace nimbolo
