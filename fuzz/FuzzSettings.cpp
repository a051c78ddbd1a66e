// The settings file: any file loads without failing and saves; a second save
// of what was loaded adds no line (no second set of keys), the numbers read
// back as saved, and so does every text value without blanks or quotes at its
// ends. (Such a value may change: a quoted value with blanks around it is
// written without its quotes, as the profile functions do, and loses the
// blanks when read again.)
#include "FuzzScratch.h"

#include "settings/Settings.h"
#include "settings/TextFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace nimbolo;

bool SameNumbers(const Settings& a, const Settings& b) {
    return a.Playspeed == b.Playspeed && a.NumPics == b.NumPics && a.UserFntSz == b.UserFntSz &&
           a.UserFntSt == b.UserFntSt && a.UserFntUl == b.UserFntUl && a.ShadEnabl == b.ShadEnabl &&
           a.StarEnabl == b.StarEnabl && a.StockField == b.StockField && a.RandColor == b.RandColor &&
           a.NumStars == b.NumStars && a.IsImage == b.IsImage && a.TransPrnt == b.TransPrnt;
}

// A text the reader gives back as written: no blank or quote at either end.
bool Plain(const std::string& text) {
    const auto edge = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '"' || c == '\'';
    };
    return text.empty() || (!edge(text.front()) && !edge(text.back()));
}

bool SamePlainTexts(const Settings& a, const Settings& b) {
    const auto same = [](const std::string& x, const std::string& y) { return !Plain(x) || x == y; };
    for (std::string Settings::*field :
         {&Settings::UserText, &Settings::UserFntNm, &Settings::ImageName, &Settings::ImagePath}) {
        if (!same(a.*field, b.*field)) {
            return false;
        }
    }
    return same(a.UserColor.Text(), b.UserColor.Text()) && same(a.UserFntBd.Text(), b.UserFntBd.Text()) &&
           same(a.UserFntIt.Text(), b.UserFntIt.Text());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::ScratchFolder() + "/nimbolo.ini";
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!ReplaceFileAtomically(path, text).empty()) {
        std::abort();
    }
    Settings loaded;
    LoadSettings(loaded, path, "/app/");
    if (!SaveSettings(loaded, path)) {
        std::abort();
    }
    const FileReadResult first = ReadTextFile(path);
    Settings reloaded;
    LoadSettings(reloaded, path, "/app/");
    if (!SameNumbers(loaded, reloaded) || !SamePlainTexts(loaded, reloaded) ||
        !SaveSettings(reloaded, path)) {
        std::abort();
    }
    const FileReadResult second = ReadTextFile(path);
    const auto lineEnds = [](const std::string& text) {
        return std::count(text.begin(), text.end(), '\n') + std::count(text.begin(), text.end(), '\r');
    };
    if (first.status != FileReadResult::Status::Read || lineEnds(second.text) != lineEnds(first.text)) {
        std::abort();
    }
    return 0;
}
