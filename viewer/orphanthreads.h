#pragma once
// Conversion threads that a closed window stopped waiting for (cancelled,
// but not yet ended). They are waited for when the library goes at the end
// of the process, so that none runs on into the exit; one that has not
// ended by then keeps its share of the bridge and is let go.
#include <chrono>
#include <functional>
#include <thread>

namespace kestiexp {

// True once the thread's work has ended, waiting at most `limit` for it.
using WaitDone = std::function<bool(std::chrono::milliseconds limit)>;

// Keeps `thread` until the library goes, then joins it if `waitDone` says
// it has ended within 30 seconds and lets it go otherwise.
void keepOrphanThread(std::thread thread, WaitDone waitDone);

} // namespace kestiexp
