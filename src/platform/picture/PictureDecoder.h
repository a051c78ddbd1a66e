// Picture files are decoded in a process of their own, where a decoder we did
// not write can crash, hang or run out of memory without taking the program
// along: the decoder process (DecoderChild.h) is limited in memory and
// processor time, cannot open files, start programs or reach the network, and
// gets the picture as an open file and hands the pixels back in shared
// memory. The program gives it TimeLimit of wall time, not counting the time
// it waits for a processor on a busy machine (but never more than ten times
// that in all), then kills it. A crash, a limit hit, a timeout or a result
// that does not add up is a picture that failed to load (error 321), with
// the reason.
#pragma once

#include "platform/picture/PictureDecoding.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace nimbolo {

class PictureDecoder {
public:
    // From sending the picture to the result, on a machine with a processor
    // to spare.
    static constexpr std::chrono::milliseconds TimeLimit{2000};

    // Decodes with the decoder program at `program`.
    explicit PictureDecoder(std::string program);
    // Ends a decoder process still waiting for a picture.
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // Starts a decoder process that gets ready for the next picture while the
    // program does other things; nothing when one is ready already.
    void Start();

    // The picture file at `path`, decoded in a decoder process (the one
    // Start made ready, else a new one) as DecodePicture does it, to the
    // given depth. `need` runs here, while the decoder waits for its answer.
    // Errors as DecodePicture's, besides 321 for a decoder that failed.
    DecodedPicture Decode(std::string_view path, DecodeDepth depth, const PictureSizeNeed& need = {});

    // The decoder of this process: the program installed with it (beside it,
    // or in the libexec folder of its installation).
    static PictureDecoder& ForProcess();

private:
    struct Process;
    std::unique_ptr<Process> TakeReady(std::string& problem);

    std::string program_;
    std::unique_ptr<Process> ready_;
    // The decoder of the last picture, ending: reaped with the next one.
    std::unique_ptr<Process> finished_;
};

// The decoder program of a program in `programFolder`: beside it (as in the
// build tree, or a portable install), else in the libexec folder of the
// installation it belongs to.
std::string DecoderProgramFor(const std::string& programFolder);

} // namespace nimbolo
