// The picture decoder process's own work: started by the program with the
// socket and pipe of DecoderProtocol.h, it gets ready (Qt's image plugins
// loaded) and waits for one request; it loads what that picture may need
// (an SVG's fonts), confines itself (Sandbox.h), decodes the picture into the
// shared memory it was handed and ends. It ends with its parent too.
#pragma once

namespace nimbolo {

// The decoder's main: argv[1] is the parent's process id. The exit status is
// 0 once a result is written (a failure to decode is a result too).
int RunPictureDecoder(int argc, char** argv);

} // namespace nimbolo
