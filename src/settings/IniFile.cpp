// Reading and editing INI text with the Windows profile-function rules, keeping
// every line that a write does not touch exactly as it was.
#include "settings/IniFile.h"

#include <algorithm>
#include <limits>

namespace nimbolo {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

enum class LineKind : std::uint8_t { Blank, Comment, Header, Key, Other };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;  // section name of a header, key name of a key line
    std::string_view value; // trimmed value text of a key line, quotes still on
};

ParsedLine Classify(std::string_view line) {
    const std::string_view text = Trim(line);
    if (text.empty()) {
        return {LineKind::Blank, {}, {}};
    }
    if (text.front() == ';') {
        return {LineKind::Comment, {}, {}};
    }
    if (text.front() == '[') {
        // Anything after the closing bracket is ignored; a header missing its
        // bracket still names the section with the rest of the line.
        std::string_view name = text.substr(1);
        name = name.substr(0, name.find(']'));
        return {LineKind::Header, Trim(name), {}};
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return {LineKind::Other, {}, {}};
    }
    return {LineKind::Key, Trim(text.substr(0, equals)), Trim(text.substr(equals + 1))};
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

IniFile IniFile::Parse(std::string_view text) {
    IniFile file;
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (text.substr(0, bom.size()) == bom) {
        file.byteOrderMark_ = bom;
        text.remove_prefix(bom.size());
    }
    file.bytes_ = text;
    std::size_t lineCount = 1;
    for (std::size_t at = text.find_first_of("\r\n"); at != std::string_view::npos;
         at = text.find_first_of("\r\n", at + 1)) {
        ++lineCount;
    }
    file.lines_.reserve(lineCount);

    bool styleKnown = false;
    std::size_t offset = 0;
    while (offset < text.size()) {
        // A line ends at CR LF, LF or a CR on its own (older editors write
        // CR alone), as the Windows profile functions read them.
        const std::size_t end = std::min(text.find_first_of("\r\n", offset), text.size());
        // A line beyond 4 GiB is held as several spans; Text() joins them again.
        const std::size_t length =
            std::min<std::size_t>(end - offset, std::numeric_limits<std::uint32_t>::max());
        Line line{offset, static_cast<std::uint32_t>(length), Ending::None, 0};
        line.kind = static_cast<std::uint8_t>(Classify(text.substr(offset, length)).kind);
        offset += length;
        if (offset == end && end < text.size()) {
            if (text[end] == '\n') {
                line.ending = Ending::LineFeed;
            } else if (end + 1 < text.size() && text[end + 1] == '\n') {
                line.ending = Ending::CarriageReturnLineFeed;
            } else {
                line.ending = Ending::CarriageReturn;
            }
            offset += EndingText(line.ending).size();
            if (!styleKnown) {
                file.newline_ = line.ending;
                styleKnown = true;
            }
        }
        file.lines_.push_back(line);
    }
    file.MarkHeadersAndKeys();
    return file;
}

std::string_view IniFile::EndingText(Ending ending) {
    switch (ending) {
    case Ending::LineFeed:
        return "\n";
    case Ending::CarriageReturnLineFeed:
        return "\r\n";
    case Ending::CarriageReturn:
        return "\r";
    case Ending::None:
        break;
    }
    return {};
}

std::string_view IniFile::TextOf(const Line& line) const {
    return std::string_view(bytes_).substr(line.offset, line.length);
}

void IniFile::SetText(Line& line, std::string_view text) {
    line.offset = bytes_.size();
    line.length = static_cast<std::uint32_t>(
        std::min<std::size_t>(text.size(), std::numeric_limits<std::uint32_t>::max()));
    bytes_.append(text.substr(0, line.length));
    line.kind = static_cast<std::uint8_t>(Classify(TextOf(line)).kind);
}

namespace {

bool IsHeader(std::uint8_t kind) {
    return static_cast<LineKind>(kind) == LineKind::Header;
}

bool IsKey(std::uint8_t kind) {
    return static_cast<LineKind>(kind) == LineKind::Key;
}

} // namespace

void IniFile::MarkHeadersAndKeys() {
    marked_.clear();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (IsHeader(lines_[i].kind) || IsKey(lines_[i].kind)) {
            marked_.push_back(i);
        }
    }
}

std::optional<IniFile::SectionRange> IniFile::FindSection(std::string_view section) const {
    const std::string_view wanted = Trim(section);
    for (std::size_t m = 0; m < marked_.size(); ++m) {
        const Line& header = lines_[marked_[m]];
        if (!IsHeader(header.kind) || !SameName(Classify(TextOf(header)).name, wanted)) {
            continue;
        }
        std::size_t endKey = m + 1;
        while (endKey < marked_.size() && !IsHeader(lines_[marked_[endKey]].kind)) {
            ++endKey;
        }
        return SectionRange{marked_[m], m + 1, endKey};
    }
    return std::nullopt;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
    const auto range = FindSection(section);
    if (!range) {
        return std::nullopt;
    }
    const std::string_view wanted = Trim(key);
    for (std::size_t m = range->firstKey; m < range->endKey; ++m) {
        const ParsedLine line = Classify(TextOf(lines_[marked_[m]]));
        if (SameName(line.name, wanted)) {
            return std::string(Unquote(line.value));
        }
    }
    return std::nullopt;
}

bool IniFile::IsValidName(std::string_view name) {
    return !name.empty() && Trim(name).size() == name.size() && !HasLineBreak(name) &&
           name.find_first_of("=[];") == std::string_view::npos;
}

bool IniFile::IsValidValue(std::string_view value) {
    return !HasLineBreak(value);
}

void IniFile::InsertLine(std::size_t position, std::string_view text) {
    Line line{0, 0, newline_, 0};
    SetText(line, text);
    if (position == lines_.size() && !lines_.empty() && lines_.back().ending == Ending::None) {
        // The old last line had no line ending: it gets one, and the new last
        // line goes without, as the file did.
        lines_.back().ending = newline_;
        line.ending = Ending::None;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(position), line);
    MarkHeadersAndKeys();
}

bool IniFile::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    if (!IsValidName(section) || !IsValidName(key) || !IsValidValue(value)) {
        return false;
    }
    const auto range = FindSection(section);
    if (!range) {
        if (!lines_.empty() && static_cast<LineKind>(lines_.back().kind) != LineKind::Blank) {
            InsertLine(lines_.size(), "");
        }
        InsertLine(lines_.size(), "[" + std::string(section) + "]");
        InsertLine(lines_.size(), std::string(key) + "=" + std::string(value));
        return true;
    }
    std::size_t insertAt = range->header + 1;
    for (std::size_t m = range->firstKey; m < range->endKey; ++m) {
        const std::size_t i = marked_[m];
        const ParsedLine line = Classify(TextOf(lines_[i]));
        if (SameName(line.name, key)) {
            // Keep the spelling of the name that the file already uses; the
            // line stays a key line, so the marks hold.
            const std::string replaced = std::string(line.name) + "=" + std::string(value);
            SetText(lines_[i], replaced);
            return true;
        }
        insertAt = i + 1;
    }
    InsertLine(insertAt, std::string(key) + "=" + std::string(value));
    return true;
}

std::string IniFile::Text() const {
    std::string text = byteOrderMark_;
    for (const Line& line : lines_) {
        text += TextOf(line);
        text += EndingText(line.ending);
    }
    return text;
}

} // namespace nimbolo
