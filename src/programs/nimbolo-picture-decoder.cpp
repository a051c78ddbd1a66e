// The nimbolo-picture-decoder executable: decodes one picture file for
// nimbolo or nimbolo-saver, which start it, inside a sandbox of its own.
#include "platform/picture/DecoderChild.h"

int main(int argc, char** argv) {
    return nimbolo::RunPictureDecoder(argc, argv);
}
