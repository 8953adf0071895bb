/*
 * Runs nested Qt event loops in 20 ms rounds until a condition holds or the time runs out, and
 * probes for a free TCP port.
 */
#include "support/eventloop.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>

namespace qv8t::test {

bool RunUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void Pause(int ms) {
    RunUntil([] { return false; }, ms);
}

quint16 FreePort() {
    QTcpServer probe;
    // Port 0 lets the system choose a port; it is released on return, so another process may take
    // it first.
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}

}  // namespace qv8t::test
