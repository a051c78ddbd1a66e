// The services of the program with dialogs: a message comes up as a modal
// warning box with the caption and text as given and an OK button, and the
// call returns once the user has closed it.
#include "dialogs/MessageBoxServices.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace nimbolo::test {
namespace {

TEST(MessageBoxServices, AMessageWaitsInAWarningBoxUntilOkIsPressed) {
    MessageBoxServices services;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool pressed = false;
    // The box is modal: the check runs from the event loop it starts, and
    // presses OK once it has seen the box (so a call that returned without
    // a box would leave `pressed` false).
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || pressed) {
            return;
        }
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        pressed = true;
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    poll.start(10);
    services.ShowExclamation("7 Out of memory.", "Nimbolo");
    poll.stop();
    ASSERT_TRUE(pressed) << "no message box came up";
    EXPECT_EQ(caption, QStringLiteral("Nimbolo"));
    EXPECT_EQ(text, QStringLiteral("7 Out of memory."));
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
} // namespace nimbolo::test
