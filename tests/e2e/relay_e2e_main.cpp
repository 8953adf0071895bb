#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // event loop for the sockets and the child processes
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
