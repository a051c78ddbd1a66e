// An INI (profile) file held in memory: values are looked up and set with the
// rules of the Windows profile functions, and every line not touched by a write
// comes back out byte for byte.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nimbolo {

// Reading rules: section and key names match without regard to ASCII letter
// case and with blanks around them ignored; the first section of a name holds
// its keys and the first matching key in it wins; a value loses the blanks
// around it and then one pair of matching surrounding quotes (" or '). Lines
// starting with ';' are comments, lines with no '=' and keys before the first
// section header belong to no section. Lines end in CR LF, LF or CR alone; a
// UTF-8 byte order mark at the start is kept but not read as part of the first
// line.
//
// The file is held as its text alone, with no record per line: each lookup
// and each write is one pass over the text, so the memory a file takes is its
// own size (twice that while a write builds the new text), however many lines
// it has.
class IniFile {
public:
    IniFile() = default;

    static IniFile Parse(std::string text);

    // The value of the key, or nothing when the section or the key is missing.
    // A key present with nothing after '=' gives the empty text.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // The values of several keys of one section, in the order of the keys,
    // found in one pass.
    std::vector<std::optional<std::string>> Values(std::string_view section,
                                                   std::span<const std::string_view> keys) const;

    // Replaces the first matching key's line in place, or adds the key after
    // the last key of the section, or adds the section at the end of the text.
    // Returns false, changing nothing, for a name or value that a line cannot
    // hold (line breaks, '=' or ']' in names, blanks around names, empty names).
    bool SetValue(std::string_view section, std::string_view key, std::string_view value);

    struct Assignment {
        std::string_view key;
        std::string_view value;
    };
    // The same as setting each key in turn, in one pass over the text. Changes
    // nothing and returns false when any name or value is refused.
    bool SetValues(std::string_view section, std::span<const Assignment> assignments);

    // The whole file: unchanged lines keep their own line endings; added lines
    // take the ending of the file's first line (LF in a file without one).
    const std::string& Text() const { return text_; }

    static bool IsValidName(std::string_view name);
    static bool IsValidValue(std::string_view value);

private:
    // The whole file, its byte order mark included.
    std::string text_;
    // Where the first line begins: after the byte order mark, if any.
    std::size_t firstLine_ = 0;
    std::string_view newline_ = "\n";
};

} // namespace nimbolo
