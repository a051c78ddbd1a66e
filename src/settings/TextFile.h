// Whole-file reading and atomic replacement for the settings file: a reader
// that tells a missing file from an unreadable one, and a writer that either
// puts the complete new text in place or leaves the old file as it was.
#pragma once

#include <string>
#include <string_view>

namespace nimbolo {

struct FileReadResult {
    enum class Status { Read, Missing, Failed };
    Status status = Status::Missing;
    std::string text;  // the whole file when Read
    std::string error; // why it failed, e.g. "Is a directory", when Failed
};

FileReadResult ReadTextFile(const std::string& path);

// How a file's bytes hold its text: 8-bit text is used as it is; UTF-16 with a
// byte order mark (what editors save as "Unicode") is read as UTF-8 and
// written back in its own byte order, mark included.
enum class TextEncoding { EightBit, Utf16LittleEndian, Utf16BigEndian };

struct DecodedText {
    TextEncoding encoding = TextEncoding::EightBit;
    // UTF-8 for a UTF-16 file (without its mark), else the bytes themselves.
    std::string text;
    // A UTF-16 file's odd last byte, put back after the text unchanged.
    std::string oddByte;
};

// Lone surrogates of a UTF-16 file become three-byte sequences of their own,
// so that encoding the text again gives the same bytes.
DecodedText DecodeText(std::string bytes);
std::string EncodeText(TextEncoding encoding, std::string_view text, std::string_view oddByte = {});

// Writes the text to a new file in the target's folder (creating missing
// folders), flushes it to the disk and renames it over the target; a symbolic
// link is followed, so the file it points to is the one replaced. An existing
// file's permissions carry over. Returns the empty text on success, otherwise
// a sentence saying which step failed and why; the old file is then untouched
// and no temporary file is left behind.
std::string ReplaceFileAtomically(const std::string& path, std::string_view text);

} // namespace nimbolo
