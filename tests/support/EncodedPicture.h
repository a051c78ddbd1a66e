// A picture in a file format's bytes, as Qt's writers make them, for tests
// that make their picture files.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

namespace nimbolo::test {

// The image in `format` ("PNG", "JPEG", ...), at `quality` when given.
inline QByteArray Encoded(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality)) << format;
    return bytes;
}

} // namespace nimbolo::test
