// The persisted configuration: one field per key of the settings file, in the
// order in which the file is read and written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nimbolo {

// 16-bit flags hold -1 for true and 0 for false; readers take any non-zero
// value as true.
struct Settings {
    std::int16_t Playspeed = 0;
    std::int16_t NumPics = 0;
    std::string UserText;
    std::string UserColor;
    std::string UserFntNm;
    std::string UserFntBd;
    std::string UserFntIt;
    std::int16_t UserFntSz = 0;
    std::int16_t UserFntSt = 0;
    std::int16_t UserFntUl = 0;
    std::int16_t ShadEnabl = 0;
    std::int16_t StarEnabl = 0;
    std::int16_t StockField = 0;
    std::int16_t RandColor = 0;
    std::int16_t NumStars = 0;
    std::int16_t IsImage = 0;
    std::string ImageName;
    std::string ImagePath;
    std::int16_t TransPrnt = 0;
    // Frames between the scene's steps show every star and picture on its
    // way (even motion); 0 shows whole steps only.
    std::int16_t SmoothMot = 0;

    bool operator==(const Settings&) const = default;
};

// The settings file's name beside the program and the one section it uses.
inline constexpr std::string_view SettingsFileName = "nimbolo.ini";
inline constexpr std::string_view SettingsSection = "nimbolo";

// What a missing settings file gives: every key's default, with appPath as
// ImagePath.
Settings DefaultSettings(const std::string& appPath);

// Fills every field from the file's section: a missing file, section or key
// gives the key's default (ImagePath's default is appPath); a key present with
// an empty value gives the empty text. 16-bit fields are read with
// NearestInt16(LeadingNumber(value)); a number that does not fit leaves the
// field as it was. Values are read whole. Never fails.
void LoadSettings(Settings& settings, const std::string& filePath, const std::string& appPath);

// The outcome of a save: Saved, or a sentence for the user naming the file and
// saying what went wrong.
struct SaveResult {
    bool Saved = false;
    std::string Reason;

    explicit operator bool() const { return Saved; }
};

// Writes all 20 keys at once: the other sections, keys, comments and blank
// lines of an existing file are kept, the new text replaces the file
// atomically and missing folders are created. A failed save leaves the old
// file as it was. Never throws.
SaveResult SaveSettings(const Settings& settings, const std::string& filePath);

} // namespace nimbolo
