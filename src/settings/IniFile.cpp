// Reading and editing INI text with the Windows profile-function rules, keeping
// every line that a write does not touch exactly as it was.
#include "settings/IniFile.h"

#include <algorithm>
#include <cstdint>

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

// One line of the text: [begin, end) is its text, next where the following
// line starts (after the line's ending, if it has one).
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t next = 0;
};

// The line starting at `at`. A line ends at CR LF, LF or a CR on its own
// (older editors write CR alone), as the Windows profile functions read them.
Line LineAt(std::string_view text, std::size_t at) {
    Line line{at, at, 0};
    while (line.end < text.size() && text[line.end] != '\n' && text[line.end] != '\r') {
        ++line.end;
    }
    line.next = line.end;
    if (line.end < text.size()) {
        line.next += text.substr(line.end, 2) == "\r\n" ? 2 : 1;
    }
    return line;
}

// The lengths of the names a pass looks for, so that most other key lines
// are passed over at a glance.
class NameLengths {
public:
    void Add(std::string_view name) { bits_ |= name.size() < 64 ? std::uint64_t{1} << name.size() : 0; }
    bool MayHold(std::string_view name) const {
        return name.size() >= 64 || ((bits_ >> name.size()) & 1) != 0;
    }

private:
    std::uint64_t bits_ = 0;
};

struct SectionScan {
    bool found = false;
    // Where keys added to the section go: after its last key line, or after
    // its header when it has none.
    std::size_t insertAt = 0;
};

// Walks the lines of the section's first occurrence, handing each key line to
// the visitor, and says whether the section is there and where new keys go.
template <typename KeyVisitor>
SectionScan ScanSection(std::string_view text, std::size_t firstLine, std::string_view section,
                        KeyVisitor&& visit) {
    const std::string_view wanted = Trim(section);
    SectionScan scan;
    for (std::size_t at = firstLine; at < text.size();) {
        const Line line = LineAt(text, at);
        at = line.next;
        if (line.begin == line.end) {
            continue; // an empty line, the bulk of some files
        }
        const ParsedLine parsed = Classify(text.substr(line.begin, line.end - line.begin));
        if (parsed.kind == LineKind::Header) {
            if (scan.found) {
                break; // the next section: the wanted one has ended
            }
            if (SameName(parsed.name, wanted)) {
                scan.found = true;
                scan.insertAt = line.next;
            }
        } else if (scan.found && parsed.kind == LineKind::Key) {
            scan.insertAt = line.next;
            visit(line, parsed);
        }
    }
    return scan;
}

} // namespace

IniFile IniFile::Parse(std::string text) {
    IniFile file;
    file.text_ = std::move(text);
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (std::string_view(file.text_).substr(0, bom.size()) == bom) {
        file.firstLine_ = bom.size();
    }
    // Lines the program adds take the ending of the first line that has one.
    const Line first = LineAt(file.text_, file.firstLine_);
    const std::string_view ending = std::string_view(file.text_).substr(first.end, first.next - first.end);
    if (ending == "\r\n") {
        file.newline_ = "\r\n";
    } else if (ending == "\r") {
        file.newline_ = "\r";
    }
    return file;
}

std::vector<std::optional<std::string>> IniFile::Values(std::string_view section,
                                                        std::span<const std::string_view> keys) const {
    std::vector<std::optional<std::string>> values(keys.size());
    std::vector<std::string_view> wanted(keys.begin(), keys.end());
    NameLengths lengths;
    for (std::string_view& key : wanted) {
        key = Trim(key);
        lengths.Add(key);
    }
    std::size_t missing = keys.size();
    ScanSection(text_, firstLine_, section, [&](const Line&, const ParsedLine& line) {
        if (missing == 0 || !lengths.MayHold(line.name)) {
            return;
        }
        for (std::size_t k = 0; k < wanted.size(); ++k) {
            if (!values[k] && SameName(line.name, wanted[k])) {
                values[k] = std::string(Unquote(line.value));
                --missing;
            }
        }
    });
    return values;
}

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
    return std::move(Values(section, std::span(&key, 1)).front());
}

bool IniFile::IsValidName(std::string_view name) {
    return !name.empty() && Trim(name).size() == name.size() && !HasLineBreak(name) &&
           name.find_first_of("=[];") == std::string_view::npos;
}

bool IniFile::IsValidValue(std::string_view value) {
    return !HasLineBreak(value);
}

bool IniFile::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    const Assignment assignment{key, value};
    return SetValues(section, std::span(&assignment, 1));
}

bool IniFile::SetValues(std::string_view section, std::span<const Assignment> assignments) {
    if (!IsValidName(section)) {
        return false;
    }
    // One entry per key; a key set twice takes its last value.
    struct Pending {
        std::string_view key;
        std::string_view value;
        std::optional<Line> line;  // the key's first line in the section
        std::string_view spelling; // the key's name as that line writes it
    };
    std::vector<Pending> pending;
    NameLengths lengths;
    for (const Assignment& assignment : assignments) {
        if (!IsValidName(assignment.key) || !IsValidValue(assignment.value)) {
            return false;
        }
        const auto same = std::find_if(pending.begin(), pending.end(),
                                       [&](const Pending& p) { return SameName(p.key, assignment.key); });
        if (same != pending.end()) {
            same->value = assignment.value;
        } else {
            pending.push_back({assignment.key, assignment.value, std::nullopt, {}});
            lengths.Add(assignment.key);
        }
    }

    const std::string_view text = text_;
    std::size_t unmatched = pending.size();
    const SectionScan scan =
        ScanSection(text_, firstLine_, section, [&](const Line& line, const ParsedLine& parsed) {
            if (unmatched == 0 || !lengths.MayHold(parsed.name)) {
                return;
            }
            for (Pending& p : pending) {
                if (!p.line && SameName(parsed.name, p.key)) {
                    p.line = line;
                    // Keep the spelling of the name that the file already uses.
                    p.spelling = parsed.name;
                    --unmatched;
                    return;
                }
            }
        });

    // The lines to add, in the order of the assignments.
    std::vector<std::string> added;
    if (!scan.found) {
        // A new section at the end, after a blank line unless the last line
        // is blank already.
        std::string_view body = text.substr(firstLine_);
        if (!body.empty()) {
            if (body.ends_with("\r\n")) {
                body.remove_suffix(2);
            } else if (body.back() == '\n' || body.back() == '\r') {
                body.remove_suffix(1);
            }
            const std::size_t lastBreak = body.find_last_of("\r\n");
            const std::string_view lastLine =
                lastBreak == std::string_view::npos ? body : body.substr(lastBreak + 1);
            if (!Trim(lastLine).empty()) {
                added.emplace_back();
            }
        }
        added.push_back("[" + std::string(section) + "]");
    }
    for (const Pending& p : pending) {
        if (!p.line) {
            added.push_back(std::string(p.key) + "=" + std::string(p.value));
        }
    }
    const std::size_t insertAt = scan.found ? scan.insertAt : text.size();

    std::size_t size = text.size();
    for (const std::string& line : added) {
        size += line.size() + newline_.size();
    }
    for (const Pending& p : pending) {
        size += p.value.size() + 1;
    }
    std::string result;
    result.reserve(size);

    // The replaced lines in the order they stand, then the added ones.
    std::vector<const Pending*> replaced;
    for (const Pending& p : pending) {
        if (p.line) {
            replaced.push_back(&p);
        }
    }
    std::sort(replaced.begin(), replaced.end(),
              [](const Pending* a, const Pending* b) { return a->line->begin < b->line->begin; });
    std::size_t copied = 0;
    for (const Pending* p : replaced) {
        result.append(text.substr(copied, p->line->begin - copied));
        result.append(p->spelling).append("=").append(p->value);
        copied = p->line->end;
    }
    result.append(text.substr(copied, insertAt - copied));
    // Added after a last line without an ending, the lines go without one too:
    // the old last line gets the ending and the new last line does not.
    const bool lastLineOpen =
        insertAt == text.size() && insertAt > firstLine_ && text.back() != '\n' && text.back() != '\r';
    for (const std::string& line : added) {
        if (lastLineOpen) {
            result.append(newline_).append(line);
        } else {
            result.append(line).append(newline_);
        }
    }
    result.append(text.substr(insertAt));
    text_ = std::move(result);
    return true;
}

} // namespace nimbolo
