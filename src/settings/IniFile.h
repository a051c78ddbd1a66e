// An INI (profile) file held in memory: values are looked up and set with the
// rules of the Windows profile functions, and every line not touched by a write
// comes back out byte for byte.
#pragma once

#include <cstdint>
#include <optional>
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
class IniFile {
  public:
    IniFile() = default;

    static IniFile Parse(std::string_view text);

    // The value of the key, or nothing when the section or the key is missing.
    // A key present with nothing after '=' gives the empty text.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;

    // Replaces the first matching key's line in place, or adds the key after
    // the last key of the section, or adds the section at the end of the text.
    // Returns false, changing nothing, for a name or value that a line cannot
    // hold (line breaks, '=' or ']' in names, blanks around names, empty names).
    bool SetValue(std::string_view section, std::string_view key, std::string_view value);

    // The whole file: unchanged lines keep their own line endings; added lines
    // take the ending of the file's first line (LF in a file without one).
    std::string Text() const;

    static bool IsValidName(std::string_view name);
    static bool IsValidValue(std::string_view value);

  private:
      enum class Ending : std::uint8_t { None, LineFeed, CarriageReturnLineFeed, CarriageReturn };

      // A line is a span of bytes_: 16 bytes a line, so that a file of millions
      // of empty lines stays a few times its own size in memory.
      struct Line {
          std::size_t offset = 0;
          std::uint32_t length = 0;
          Ending ending = Ending::None; // None only for a last line without one
          std::uint8_t kind = 0;        // what the text is (comment, header, key, ...), found once
    };

    static std::string_view EndingText(Ending ending);
    std::string_view TextOf(const Line& line) const;
    // The line's bytes become the text (kept at the end of bytes_), and its
    // kind is found again.
    void SetText(Line& line, std::string_view text);

    // The line index of the section's first header and the span of marked_
    // that holds the section's key lines.
    struct SectionRange {
        std::size_t header;
        std::size_t firstKey;
        std::size_t endKey;
    };
    std::optional<SectionRange> FindSection(std::string_view section) const;
    void MarkHeadersAndKeys();
    void InsertLine(std::size_t position, std::string_view text);

    std::string byteOrderMark_;
    std::string bytes_;
    std::vector<Line> lines_;
    // The indexes of the header and key lines, ascending: lookups walk these
    // instead of every line, however many blank or comment lines there are.
    std::vector<std::size_t> marked_;
    Ending newline_ = Ending::LineFeed;
};

} // namespace nimbolo
