// The hostile picture files, written by hand or from small pieces: nothing
// large is held in memory to make them but the one huge picture the SVGs
// embed, and that only as its compressed bytes.
#include "support/HostilePictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <zlib.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace nimbolo::test {

namespace {

// Declares the xlink namespace that the <use> and <image> references below need, and a 48 x 36
// drawing.
constexpr const char* SvgStart =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
    "width='48' height='36'>";
// Covers the whole drawing in the same value as HostileColour.
constexpr const char* Rect = "<rect width='48' height='36' fill='#c828a0'/>";

std::string Write(const std::string& folder, const char* name, const std::string& bytes) {
    const std::string path = folder + "/" + name;
    // Binary mode lets every byte, NULs included, reach the file unchanged.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Deflates `count` copies of `piece` as a zlib (`gzip` false) or gzip stream,
// a piece at a time.
std::string Deflated(const std::string& head, const std::string& piece, std::size_t count,
                     const std::string& tail, bool gzip) {
    z_stream stream{};
    // Window bits of 31 are zlib's 15 plus 16, which selects a gzip header and trailer instead of
    // the zlib ones; memory level 9 is zlib's largest.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 31 : 15, 9, Z_DEFAULT_STRATEGY);
    std::string out;
    std::array<char, 1 << 16> buffer{};
    const auto feed = [&](const std::string& bytes, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream.avail_in = static_cast<uInt>(bytes.size());
        // Output drains in 64 KiB blocks; a block filled to its end means deflate may have more to
        // give, so the loop goes round until it leaves room over.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&stream, flush);
            out.append(buffer.data(), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    // Only one piece is held at a time, so the inflated size costs no memory while writing.
    feed(head, Z_NO_FLUSH);
    for (std::size_t i = 0; i < count; ++i) {
        feed(piece, Z_NO_FLUSH);
    }
    feed(tail, Z_FINISH);
    deflateEnd(&stream);
    return out;
}

// A PNG chunk: the data's length as four big-endian bytes, then type and data, then a big-endian
// CRC-32 of type and data.
std::string Chunk(const char* type, const std::string& data) {
    std::string chunk;
    const auto length = static_cast<std::uint32_t>(data.size());
    for (const int shift : {24, 16, 8, 0}) {
        chunk += static_cast<char>((length >> shift) & 0xFF);
    }
    const std::string body = std::string(type) + data;
    chunk += body;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    for (const int shift : {24, 16, 8, 0}) {
        chunk += static_cast<char>((crc >> shift) & 0xFF);
    }
    return chunk;
}

std::string Png(const QImage& image, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", quality);
    return bytes.toStdString();
}

QImage Solid(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // Format_RGB32 pixels are 0xffRRGGBB, so the colour gets an opaque top byte.
    image.fill(QRgb{0xFF000000u | HostileColour});
    return image;
}

// A small picture in the colour with 40 compressed text chunks before its
// pixels, each 40 MB of text once inflated.
std::string TextBombPng() {
    const std::string png = Png(Solid(48, 36));
    // 40 runs of 1 MiB of 'a', compressed once and reused by every chunk.
    const std::string text = Deflated("", std::string(1 << 20, 'a'), 40, "", false);
    std::string chunks;
    for (int i = 0; i < 40; ++i) {
        // zTXt data is a keyword, the NUL ending it and a compression-method byte of 0 (deflate),
        // then the zlib stream; the length of 9 keeps both NULs, which a C string literal alone
        // would drop.
        chunks += Chunk("zTXt", std::string("Comment\0\0", 9) + text);
    }
    // After the signature (8 bytes) and the header chunk (25).
    return png.substr(0, 33) + chunks + png.substr(33);
}

// An SVG drawing 20 embedded pictures of 5790 x 5790 (134 MB each decoded).
std::string HugeImagesSvg() {
    // Static, so the 5790 x 5790 picture is encoded and base64-wrapped once per run and shared by
    // huge.svg and huge.svgz; quality 0 asks Qt's PNG writer for its strongest compression.
    static const std::string uri =
        "data:image/png;base64," +
        QByteArray::fromStdString(Png(Solid(5790, 5790), 0)).toBase64().toStdString();
    std::string svg = SvgStart;
    for (int i = 0; i < 20; ++i) {
        // Twenty separate elements, each with its own x, all naming the same data URI.
        svg += "<image x='" + std::to_string(i) + "' width='48' height='36' xlink:href='" + uri + "'/>";
    }
    return svg + "</svg>";
}

std::string Gzipped(const std::string& bytes) {
    // A single piece fed once: the whole input goes through one gzip stream.
    return Deflated("", bytes, 1, "", true);
}

// <use> elements `depth` levels deep, each level using the one below ten
// times: 10^depth rectangles to draw.
std::string FanOutSvg(int depth) {
    // With depth 2: l0 is the rectangle, l1 uses l0 ten times, l2 uses l1 ten times, and the final
    // <use> of l2 draws 100 rectangles.
    std::string svg = std::string(SvgStart) + "<defs><g id='l0'>" + Rect + "</g>";
    for (int level = 1; level <= depth; ++level) {
        svg += "<g id='l" + std::to_string(level) + "'>";
        for (int copy = 0; copy < 10; ++copy) {
            svg += "<use xlink:href='#l" + std::to_string(level - 1) + "'/>";
        }
        svg += "</g>";
    }
    return svg + "</defs><use xlink:href='#l" + std::to_string(depth) + "'/></svg>";
}

// <use> elements each using the one before: kept as definitions and drawn
// once from the last (a recursion as deep as the chain is long), or each drawn
// in turn (the whole chain before it, every time).
std::string UseChainSvg(int length, bool definitions) {
    // Each u<i> refers to u<i-1>. When drawn in turn, u<i> draws i + 1 rectangles, so a chain of n
    // draws about n * n / 2 in all.
    std::string svg = std::string(SvgStart) + (definitions ? "<defs>" : "") + "<g id='u0'>" + Rect + "</g>";
    for (int i = 1; i <= length; ++i) {
        svg += "<use id='u" + std::to_string(i) + "' xlink:href='#u" + std::to_string(i - 1) + "'/>";
    }
    if (!definitions) {
        return svg + "</svg>";
    }
    return svg + "</defs><use xlink:href='#u" + std::to_string(length) + "'/></svg>";
}

// 48 x 36 pixels from a table of 60,000 colours, three characters each.
std::string ManyColoursXpm() {
    constexpr int Colours = 60000;
    // 91 characters with no quote, backslash or space, so keys go into the quoted lines unescaped;
    // 91^3 = 753,571 keys are more than enough for 60,000.
    static const std::string alphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&()*+,-./:;<=>?@[]^_`{|}~";
    const auto key = [&](int index) {
        const auto size = static_cast<int>(alphabet.size());
        // The index in base 91, lowest digit first: 92 gives 'b', 'b', 'a', that is "bba", and 0
        // gives "aaa".
        return std::string{alphabet[static_cast<std::size_t>(index % size)],
                           alphabet[static_cast<std::size_t>(index / size % size)],
                           alphabet[static_cast<std::size_t>(index / size / size)]};
    };
    // The XPM values line: width, height, colour count and characters per pixel.
    std::string xpm = "/* XPM */\nstatic char *picture[] = {\n\"48 36 " + std::to_string(Colours) + " 3\",\n";
    char colour[16];
    for (int i = 0; i < Colours; ++i) {
        // Colour 0 is HostileColour and every pixel below uses key(0), so the picture decodes as
        // one solid block of it; the rest only fill the table.
        std::snprintf(colour, sizeof colour, "#%06x", i == 0 ? HostileColour : static_cast<unsigned>(i * 97));
        xpm += "\"" + key(i) + " c " + colour + "\",\n";
    }
    for (int y = 0; y < 36; ++y) {
        xpm += "\"";
        for (int x = 0; x < 48; ++x) {
            xpm += key(0);
        }
        // The last row has no trailing comma, as the final element of the C array.
        xpm += y < 35 ? "\",\n" : "\"\n";
    }
    return xpm + "};\n";
}

} // namespace

const std::vector<HostilePicture>& HostilePictures() {
    // Built once per run; files are written only when a test calls a row's make with its own
    // folder.
    static const std::vector<HostilePicture> rows = {
        {"UseOfItself", "self.svg",
         [](const std::string& folder) {
             // Group a holds a use of itself, so expanding it never ends unless the renderer stops
             // the recursion.
             return Write(folder, "self.svg",
                          std::string(SvgStart) + "<g id='a'>" + Rect + "<use xlink:href='#a'/></g></svg>");
         },
         std::nullopt},
        {"GroupsUsingEachOther", "mutual.svg",
         [](const std::string& folder) {
             // a uses b and b uses a: a cycle of two, entered by the final use outside the
             // definitions.
             return Write(folder, "mutual.svg",
                          std::string(SvgStart) + "<defs><g id='a'>" + Rect +
                              "<use xlink:href='#b'/></g><g id='b'><use xlink:href='#a'/></g></defs>"
                              "<use xlink:href='#a'/></svg>");
         },
         std::nullopt},
        {"ChainOf100000Uses", "chain.svg",
         [](const std::string& folder) { return Write(folder, "chain.svg", UseChainSvg(100000, true)); },
         std::nullopt},
        {"ChainOf100000UsesEachDrawn", "drawn.svg",
         [](const std::string& folder) { return Write(folder, "drawn.svg", UseChainSvg(100000, false)); },
         std::nullopt},
        {"UsesFannedOutTenDeep", "fan.svg",
         [](const std::string& folder) { return Write(folder, "fan.svg", FanOutSvg(10)); }, std::nullopt},
        {"ImageNamingAFifo", "fifo.svg",
         [](const std::string& folder) {
             const std::string fifo = folder + "/fifo";
             // A named pipe that nothing writes to: opening it to read blocks until some writer
             // opens it.
             mkfifo(fifo.c_str(), 0600);
             return Write(folder, "fifo.svg",
                          std::string(SvgStart) + "<image width='48' height='36' xlink:href='" + fifo +
                              "'/></svg>");
         },
         std::nullopt},
        {"PngWith40TextBombs", "text.png",
         [](const std::string& folder) { return Write(folder, "text.png", TextBombPng()); }, std::nullopt},
        {"SvgWith20HugeImages", "huge.svg",
         [](const std::string& folder) { return Write(folder, "huge.svg", HugeImagesSvg()); }, true},
        {"SvgzWith20HugeImages", "huge.svgz",
         [](const std::string& folder) { return Write(folder, "huge.svgz", Gzipped(HugeImagesSvg())); },
         true},
        {"SvgzWith200MbComment", "comment.svgz",
         [](const std::string& folder) {
             // A gzip stream of the opening tag, the rectangle and a comment of 200 runs of 1 MiB
             // of 'x': small on disk, 200 MiB once inflated.
             return Write(folder, "comment.svgz",
                          Deflated(std::string(SvgStart) + Rect + "<!--", std::string(1 << 20, 'x'), 200,
                                   "--></svg>", true));
         },
         std::nullopt},
        {"XpmOf60000Colours", "colours.xpm",
         [](const std::string& folder) { return Write(folder, "colours.xpm", ManyColoursXpm()); }, false},
    };
    return rows;
}

} // namespace nimbolo::test
