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

// How a file's bytes hold its text. UTF-8 (with or without its mark) is used
// as it is. UTF-16 with a byte order mark (what editors save as "Unicode") is
// read as UTF-8 and written back in its own byte order, mark included. Any
// other file is 8-bit text in Windows-1252, the code page of the systems whose
// files users copy over: read as UTF-8 and written back in Windows-1252.
enum class TextEncoding { Utf8, Windows1252, Utf16LittleEndian, Utf16BigEndian };

struct DecodedText {
    TextEncoding encoding = TextEncoding::Utf8;
    // The file's text as UTF-8: a UTF-16 file without its mark, a UTF-8 file
    // as it is, mark included.
    std::string text;
    // A UTF-16 file's odd last byte, put back after the text unchanged.
    std::string oddByte;
};

// Lone surrogates of a UTF-16 file become three-byte sequences of their own,
// and the five bytes Windows-1252 leaves undefined become the control
// characters of the same number, so that encoding the text again gives the
// same bytes.
DecodedText DecodeText(std::string bytes);

// The text in the encoding. Text that Windows-1252 cannot hold (a character
// outside it, or bytes that are not UTF-8) is written as UTF-8 with a byte
// order mark instead, every character kept: the file is UTF-8 from then on.
std::string EncodeText(TextEncoding encoding, std::string_view text, std::string_view oddByte = {});

// Writes the text to a new file in the target's folder (creating missing
// folders), flushes it to the disk and renames it over the target; a symbolic
// link is followed, so the file it points to is the one replaced. An existing
// file's permissions carry over; a read-only one (no write permission for
// this user, or none for anyone) is not replaced. Returns the empty text on success, otherwise
// a sentence saying which step failed and why; the old file is then untouched
// and no temporary file is left behind.
std::string ReplaceFileAtomically(const std::string& path, std::string_view text);

} // namespace nimbolo
