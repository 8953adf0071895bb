#include <gtest/gtest.h>

#include <QCoreApplication>

// Sockets, child processes and QSerialPort's notifiers want an application object, even in
// suites where nothing runs its event loop.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
