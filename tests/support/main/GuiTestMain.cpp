// Entry point of the test programs that make text or pictures: a
// QGuiApplication (text needs one), then GoogleTest. Programs without a
// display run it on Qt's offscreen platform; those that draw in memory as
// nimbolo-saver does while their windows are real X windows ask for that
// platform in their CMake entry. It lies apart from tests/support/*.cpp,
// which the support library gathers, so that only the programs that name
// it get this main.
#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
