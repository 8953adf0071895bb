#include <gtest/gtest.h>

#include <QCoreApplication>

// QSerialPort wants an application object for its notifiers, even when nothing runs the loop.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
