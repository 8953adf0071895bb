#include <gtest/gtest.h>

#include <QApplication>

#include "qv8t/common/regional.h"

int main(int argc, char** argv) {
    // Test discovery runs the program too; it must never need a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The programs' own start step: number and date texts as a Russian system shows them,
    // whatever LANG the suite runs under.
    qv8t::common::PinRegionalSettings();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
