#pragma once

#include <QThread>

namespace orvex::load {

class FloorListener;

// The baseline beside the backend: a server on its own thread that answers every request at
// once with one small fixed answer, so that its figures are what the loopback, the kernel and
// this driver cost by themselves.
class FloorServer {
public:
    FloorServer();
    ~FloorServer();

    quint16 port() const { return _port; }

private:
    QThread _thread;
    FloorListener *_listener = nullptr;
    quint16 _port = 0;
};

} // namespace orvex::load
