// A key or close request that a tool queues when a present returns: the
// capture tool's --key and the tests' whole runs script their runs alike.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/headless/headless.h"

struct ScriptedEvent {
    uint32_t present;  // enters the queue when this present returns; 0: at start
    UserInput event;
};

// Queues those of the events that are due when the given present returns
// (0: before the run starts), in the order given. False if the backend
// could not take one.
inline bool queueScriptedEvents(const ScriptedEvent* events, size_t count, uint32_t present) {
    bool queued = true;
    for (size_t i = 0; i < count; ++i)
        if (events[i].present == present) queued = headlessQueueEvent(events[i].event) && queued;
    return queued;
}
