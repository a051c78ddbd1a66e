// A stand-in for the picture decoder process that misbehaves on purpose, for
// the tests of the program's side: it speaks the decoder's protocol and then
// does what FAKE_DECODER_MODE says. FAKE_DECODER_PID_FILE, when set, names a
// file it writes its process id into: at once in mode "ready", else once the
// request has come.
#include "platform/picture/DecoderProtocol.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace nimbolo;

int pictureFd = -1;
int resultFd = -1;

void WritePid() {
    if (const char* file = std::getenv("FAKE_DECODER_PID_FILE")) {
        if (FILE* out = std::fopen(file, "w")) {
            std::fprintf(out, "%d\n", static_cast<int>(getpid()));
            std::fclose(out);
        }
    }
}

void WriteHeader(const decoder::ResultHeader& header) {
    if (pwrite(resultFd, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) {
        std::exit(9);
    }
}

decoder::ResultHeader Picture(int width, int height, decoder::ResultFormat format) {
    decoder::ResultHeader header;
    header.width = width;
    header.height = height;
    header.fullWidth = width;
    header.fullHeight = height;
    header.format = format;
    return header;
}

} // namespace

int main() {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const char* setting = std::getenv("FAKE_DECODER_MODE");
    const std::string mode = setting != nullptr ? setting : "";
    if (mode == "ready") {
        WritePid();
    }
    decoder::Request request;
    if (!decoder::ReceiveRequest(decoder::SocketFd, request, pictureFd, resultFd)) {
        return 3;
    }
    if (mode != "ready") {
        WritePid();
    }
    if (mode == "crash") {
        std::raise(SIGSEGV);
    } else if (mode == "sleep") {
        for (;;) {
            pause();
        }
    } else if (mode == "exit") {
        return 7;
    } else if (mode == "nothing") {
        return 0;
    } else if (mode == "huge") {
        WriteHeader(Picture(40000, 40000, decoder::ResultFormat::Opaque));
    } else if (mode == "negative") {
        WriteHeader(Picture(-5, 10, decoder::ResultFormat::Opaque));
    } else if (mode == "format") {
        WriteHeader(Picture(10, 10, static_cast<decoder::ResultFormat>(9)));
    } else if (mode == "fullsize") {
        decoder::ResultHeader header = Picture(10, 10, decoder::ResultFormat::Opaque);
        header.fullWidth = 0;
        WriteHeader(header);
    } else if (mode == "reason" || mode == "unknown") {
        decoder::ResultHeader header;
        header.error = mode == "reason" ? 321 : 999;
        std::strcpy(header.reason, "bad \x1b[31mred\x1b[0m\nnews");
        WriteHeader(header);
    } else if (mode == "talk" || mode == "ready") {
        // Asks for the size needed of a 4000 x 3000 picture and hands over a
        // picture of that size (40 x 30 when the program asks nothing), whose
        // first pixel holds its own process id, with three lines on standard
        // error.
        decoder::Message answer{decoder::Magic, decoder::MessageKind::SizeNeeded, 40, 30};
        if (request.asksSize != 0) {
            const decoder::Message told{decoder::Magic, decoder::MessageKind::PictureSize, 4000, 3000};
            send(decoder::SocketFd, &told, sizeof told, 0);
            if (recv(decoder::SocketFd, &answer, sizeof answer, 0) != static_cast<ssize_t>(sizeof answer)) {
                return 4;
            }
        }
        decoder::ResultHeader header = Picture(answer.width, answer.height, decoder::ResultFormat::Opaque);
        header.fullWidth = 4000;
        header.fullHeight = 3000;
        WriteHeader(header);
        const auto self = static_cast<std::uint32_t>(getpid());
        if (pwrite(resultFd, &self, sizeof self, decoder::ResultHeaderBytes) != sizeof self) {
            return 9;
        }
        std::fputs("first warning\nsecond\nthird\n", stderr);
    }
    return 0;
}
