// The persisted configuration: one field per key of the settings file, in the
// order in which the file is read and written.
#pragma once

#include "settings/TextSetting.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace nimbolo {

// 16-bit flags hold -1 for true and 0 for false; readers take any non-zero
// value as true. The colour and the bold and italic styles are texts in the
// file, converted once when they are set (TextSetting).
struct Settings {
    std::int16_t Playspeed = 0;
    std::int16_t NumPics = 0;
    std::string UserText;
    ColourText UserColor;
    std::string UserFntNm;
    FlagText UserFntBd;
    FlagText UserFntIt;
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
// field as it was. Values are read whole. The file's text is read as UTF-8,
// UTF-16 with a byte order mark, or else Windows-1252 (see TextFile.h).
// Never fails.
void LoadSettings(Settings& settings, const std::string& filePath, const std::string& appPath);

// The outcome of a save: Saved, or a sentence for the user naming the file and
// saying what went wrong.
struct SaveResult {
    bool Saved = false;
    std::string Reason;

    explicit operator bool() const { return Saved; }
};

// Writes all 20 keys at once: the other sections, keys, comments and blank
// lines of an existing file are kept in its own encoding (a Windows-1252 file
// becomes UTF-8 with a byte order mark when a value needs characters it lacks),
// the new text replaces the file atomically and missing folders are created.
// A read-only file is not replaced: the save fails, as it would in place.
// A failed save leaves the old file as it was. Never throws.
SaveResult SaveSettings(const Settings& settings, const std::string& filePath);

} // namespace nimbolo
