// LoadSettings and SaveSettings: the 20 keys of the settings file, their
// defaults and their conversions, over the INI reader and writer.
#include "common/Conversions.h"
#include "common/RuntimeError.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/TextFile.h"

#include <array>
#include <exception>
#include <variant>

namespace nimbolo {

namespace {

struct SettingsKey {
    std::string_view name;
    std::variant<std::int16_t Settings::*, std::string Settings::*> field;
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
// fit; texts are taken whole.
void SetField(Settings& settings, const SettingsKey& key, std::string text) {
    if (const auto* number = std::get_if<std::int16_t Settings::*>(&key.field)) {
        settings.*(*number) = NearestInt16(LeadingNumber(text));
    } else {
        settings.*std::get<std::string Settings::*>(key.field) = std::move(text);
    }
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
    IniFile file;
    SkipOnFailure([&] {
        const FileReadResult read = ReadTextFile(filePath);
        if (read.status == FileReadResult::Status::Read) {
            file = IniFile::Parse(DecodeText(read.text).text);
        }
    });

    for (const SettingsKey& key : SettingsKeys) {
        SkipOnFailure([&] {
            auto stored = file.Value(SettingsSection, key.name);
            SetField(settings, key, stored ? std::move(*stored) : DefaultText(key, appPath));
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
        // The file keeps its encoding: a UTF-16 one is edited as UTF-8 and
        // written back as UTF-16 in its own byte order.
        DecodedText decoded;
        if (read.status == FileReadResult::Status::Read) {
            decoded = DecodeText(std::move(read.text));
            file = IniFile::Parse(decoded.text);
        }

        for (const SettingsKey& key : SettingsKeys) {
            std::string value;
            if (const auto* number = std::get_if<std::int16_t Settings::*>(&key.field)) {
                value = DecimalText(settings.*(*number));
            } else {
                value = settings.*std::get<std::string Settings::*>(key.field);
            }
            if (!file.SetValue(SettingsSection, key.name, value)) {
                return {false,
                        SaveFailure(filePath, "The value of " + std::string(key.name) +
                                                  " holds a line break, which the file cannot store.")};
            }
        }

        std::string failure =
            ReplaceFileAtomically(filePath, EncodeText(decoded.encoding, file.Text(), decoded.oddByte));
        if (!failure.empty()) {
            return {false, SaveFailure(filePath, failure)};
        }
        return {true, {}};
    } catch (const std::exception& failure) {
        return {false, SaveFailure(filePath, std::string("Unexpected failure: ") + failure.what() + ".")};
    }
}

} // namespace nimbolo
