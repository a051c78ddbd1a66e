// Reading a picture file through the decoder process, and saying on standard
// error what became of a picture that failed or drew warnings.
#include "platform/picture/PictureFile.h"

#include "common/RuntimeError.h"
#include "platform/picture/PictureDecoder.h"

#include <cerrno>
#include <cstdio>

namespace nimbolo {

namespace {

void Report(std::string_view path, const std::string& text) {
    std::fprintf(stderr, "%s: picture %.*s: %s\n", program_invocation_short_name,
                 static_cast<int>(path.size()), path.data(), text.c_str());
}

} // namespace

QImage ReadPictureFile(std::string_view path, const PictureSizeNeed& need) {
    DecodedPicture decoded = PictureDecoder::ForProcess().Decode(path, DecodeDepth::Pixels, need);
    if (decoded.error != 0) {
        Report(path,
               decoded.warning.empty() ? decoded.reason : decoded.reason + " (" + decoded.warning + ")");
        throw RuntimeError(decoded.error, decoded.reason);
    }
    if (!decoded.warning.empty()) {
        Report(path, decoded.warning);
    }
    return std::move(decoded.image);
}

std::optional<std::string> ProbePictureFile(std::string_view path) {
    const DecodedPicture probed = PictureDecoder::ForProcess().Decode(path, DecodeDepth::Header);
    if (probed.error == 0) {
        return std::nullopt;
    }
    return probed.reason;
}

} // namespace nimbolo
