// The persisted configuration: one field per key of the settings file, in the
// order in which the file is read and written.
#pragma once

#include <cstdint>
#include <string>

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

    bool operator==(const Settings&) const = default;
};

} // namespace nimbolo
