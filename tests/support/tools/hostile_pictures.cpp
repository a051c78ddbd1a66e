// Writes the hostile picture files of the tests (support/HostilePictures.h)
// into a folder, for bench/hostile-pictures.sh: one line per picture, its
// name and its path.
#include "support/HostilePictures.h"

#include <QGuiApplication>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    for (const nimbolo::test::HostilePicture& picture : nimbolo::test::HostilePictures()) {
        std::printf("%s %s\n", picture.name, picture.make(argv[1]).c_str());
    }
    return 0;
}
