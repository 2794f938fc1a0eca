#pragma once

#include <deque>
#include <string>
#include <vector>

#include "camera/wizard/camera_graph.h"

namespace wizard::testing {

// Graphs over the simulated cameras: the camera is bound by the platform's
// enumerator (so an unplugged camera fails to bind), the preview and the
// media calls are recorded, and events are raised by the test.
class FakeGraphs {
public:
    GraphFactory Factory();

    // Raises an event on the graph built last.
    void Raise(long code);

    std::vector<std::string> built; // friendly names asked for, bound or not
    std::vector<std::string> calls; // "connect x,y,w,h", "disconnect", "run", "stop"
    bool runFails = false;
    int live = 0; // graphs not yet freed

private:
    class Graph;
    Graph *last_ = nullptr;
};

} // namespace wizard::testing
