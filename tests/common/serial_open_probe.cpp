// Tries to open the serial port named on the command line the way the programs do.
// Exit code 0: opened; 1: refused.
#include "qv8t/common/serialline.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    auto line = qv8t::common::CreateQtSerialLine();
    return line->Open(QString::fromLocal8Bit(argv[1]), 9600) ? 0 : 1;
}
