#include <gtest/gtest.h>

#include <QCoreApplication>

#include "qv8t/common/regional.h"

// Sockets, child processes and QSerialPort's notifiers want an application object, even in
// suites where nothing runs its event loop.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qv8t::common::PinRegionalSettings();  // as the programs start
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
