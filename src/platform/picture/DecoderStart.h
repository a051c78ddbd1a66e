// Getting the picture decoder of this process ready early: a program that will
// load a picture starts the decoder process while it opens its windows, so
// that the picture need not wait for the decoder's own start
// (PictureDecoder.h).
#pragma once

namespace nimbolo {

// Starts this process's decoder, unless one is ready already.
void StartPictureDecoder();

} // namespace nimbolo
