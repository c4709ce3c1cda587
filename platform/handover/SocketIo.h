#pragma once
// The sender's end of the instance socket in plain POSIX calls: a second start checks for a running
// instance before anything heavy is set up, so this needs no Qt application object and no event
// loop.
#include "platform/handover/Endpoint.h"

#include <QByteArrayView>

#include <chrono>

namespace handover {

using Deadline = std::chrono::steady_clock::time_point;

Deadline deadlineIn(int timeoutMs);

// A connected socket descriptor (close-on-exec, non-blocking), or -1 when the folder is not ours,
// nothing listens, the listener runs as another user or the deadline passes.
int connectEndpoint(const Endpoint& endpoint, Deadline deadline);
// Writes every byte before the deadline; false on error or time-out. Never raises SIGPIPE.
bool writeFully(int fd, QByteArrayView bytes, Deadline deadline);
// Connects, sends one frame and closes; true when the frame went into the connection. Delivery
// beyond that is fire-and-forget: the kernel keeps the bytes until the receiver reads them.
bool sendFrame(const Endpoint& endpoint, uint32_t msg, QByteArrayView payload, int timeoutMs);

} // namespace handover
