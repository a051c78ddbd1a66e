// LoadSettings and SaveSettings: the 20 keys of the settings file, their
// defaults and their conversions, over the INI reader and writer.
#include "common/Conversions.h"
#include "common/RuntimeError.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/TextFile.h"

#include <array>
#include <exception>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace nimbolo {

namespace {

struct SettingsKey {
    std::string_view name;
    std::variant<std::int16_t Settings::*, std::string Settings::*, ColourText Settings::*,
                 FlagText Settings::*>
        field;
    std::string_view defaultText;
    bool defaultIsAppPath = false; // ImagePath: the program's folder
};

// In the order in which the file is read and written.
// clang-format off
const std::array<SettingsKey, 20> SettingsKeys{{
    {"Playspeed", &Settings::Playspeed, "70"},
    {"NumPics", &Settings::NumPics, "15"},
    {"UserText", &Settings::UserText, "ZEB"},
    {"UserColor", &Settings::UserColor, "16711680"},
    {"UserFntNm", &Settings::UserFntNm, "Arial"},
    {"UserFntBd", &Settings::UserFntBd, "-1"},
    {"UserFntIt", &Settings::UserFntIt, "-1"},
    {"UserFntSz", &Settings::UserFntSz, "24"},
    {"UserFntSt", &Settings::UserFntSt, "0"},
    {"UserFntUl", &Settings::UserFntUl, "0"},
    {"ShadEnabl", &Settings::ShadEnabl, "0"},
    {"StarEnabl", &Settings::StarEnabl, "-1"},
    {"StockField", &Settings::StockField, "0"},
    {"RandColor", &Settings::RandColor, "0"},
    {"NumStars", &Settings::NumStars, "5"},
    {"IsImage", &Settings::IsImage, "0"},
    {"ImageName", &Settings::ImageName, ""},
    {"ImagePath", &Settings::ImagePath, {}, true},
    {"TransPrnt", &Settings::TransPrnt, "0"},
    {"SmoothMot", &Settings::SmoothMot, "-1"},
}};
// clang-format on

// The key's text converted into its field: 16-bit fields take
// NearestInt16(LeadingNumber(text)), which throws for a number that does not
// fit; texts are taken whole (a TextSetting converts itself once).
void SetField(Settings& settings, const SettingsKey& key, std::string text) {
    std::visit(
        [&](auto field) {
            if constexpr (std::is_same_v<decltype(field), std::int16_t Settings::*>) {
                settings.*field = NearestInt16(LeadingNumber(text));
            } else {
                settings.*field = std::move(text);
            }
        },
        key.field);
}

// The text the file holds for the field.
std::string FieldText(const Settings& settings, const SettingsKey& key) {
    return std::visit(
        [&](auto field) -> std::string {
            const auto& value = settings.*field;
            using Field = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Field, std::int16_t>) {
                return DecimalText(value);
            } else if constexpr (std::is_same_v<Field, std::string>) {
                return value;
            } else {
                return value.Text();
            }
        },
        key.field);
}

// The keys' names in the order of the table.
const std::array<std::string_view, SettingsKeys.size()>& KeyNames() {
    static const std::array<std::string_view, SettingsKeys.size()> names = [] {
        std::array<std::string_view, SettingsKeys.size()> list{};
        for (std::size_t k = 0; k < SettingsKeys.size(); ++k) {
            list[k] = SettingsKeys[k].name;
        }
        return list;
    }();
    return names;
}

std::string DefaultText(const SettingsKey& key, const std::string& appPath) {
    return key.defaultIsAppPath ? appPath : std::string(key.defaultText);
}

std::string SaveFailure(const std::string& filePath, const std::string& why) {
    return "The settings could not be saved to " + filePath + ". " + why;
}

} // namespace

Settings DefaultSettings(const std::string& appPath) {
    Settings settings;
    for (const SettingsKey& key : SettingsKeys) {
        SetField(settings, key, DefaultText(key, appPath));
    }
    return settings;
}

void LoadSettings(Settings& settings, const std::string& filePath, const std::string& appPath) {
    // A file that is missing or cannot be read gives every default.
    std::vector<std::optional<std::string>> stored(SettingsKeys.size());
    SkipOnFailure([&] {
        FileReadResult read = ReadTextFile(filePath);
        if (read.status == FileReadResult::Status::Read) {
            const IniFile file = IniFile::Parse(DecodeText(std::move(read.text)).text);
            stored = file.Values(SettingsSection, KeyNames());
        }
    });

    for (std::size_t k = 0; k < SettingsKeys.size(); ++k) {
        SkipOnFailure([&] {
            const SettingsKey& key = SettingsKeys[k];
            SetField(settings, key, stored[k] ? std::move(*stored[k]) : DefaultText(key, appPath));
        });
    }
}

SaveResult SaveSettings(const Settings& settings, const std::string& filePath) {
    try {
        IniFile file;
        FileReadResult read = ReadTextFile(filePath);
        if (read.status == FileReadResult::Status::Failed) {
            // Writing over a file that could not be read would lose whatever
            // else it holds.
            return {false, SaveFailure(filePath, "The existing file could not be read: " + read.error + ".")};
        }
        // The file keeps its encoding: a UTF-16 or Windows-1252 one is edited
        // as UTF-8 and written back in its own encoding.
        DecodedText decoded;
        if (read.status == FileReadResult::Status::Read) {
            decoded = DecodeText(std::move(read.text));
            file = IniFile::Parse(std::move(decoded.text));
        }

        std::vector<std::string> texts;
        texts.reserve(SettingsKeys.size());
        std::vector<IniFile::Assignment> assignments;
        assignments.reserve(SettingsKeys.size());
        for (const SettingsKey& key : SettingsKeys) {
            texts.push_back(FieldText(settings, key));
            if (!IniFile::IsValidValue(texts.back())) {
                return {false,
                        SaveFailure(filePath, "The value of " + std::string(key.name) +
                                                  " holds a line break, which the file cannot store.")};
            }
            assignments.push_back({key.name, texts.back()});
        }
        if (!file.SetValues(SettingsSection, assignments)) {
            return {false, SaveFailure(filePath, "The settings could not be written into the file's text.")};
        }

        // UTF-8 text is written as it is, without a copy.
        std::string encoded;
        std::string_view bytes = file.Text();
        if (decoded.encoding != TextEncoding::Utf8) {
            encoded = EncodeText(decoded.encoding, file.Text(), decoded.oddByte);
            bytes = encoded;
        }
        std::string failure = ReplaceFileAtomically(filePath, bytes);
        if (!failure.empty()) {
            return {false, SaveFailure(filePath, failure)};
        }
        return {true, {}};
    } catch (const std::exception& failure) {
        return {false, SaveFailure(filePath, std::string("Unexpected failure: ") + failure.what() + ".")};
    }
}

} // namespace nimbolo
