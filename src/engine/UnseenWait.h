// While nobody can see a show (its window unmapped or covered, the display
// asleep), the show composes nothing: it blocks in the platform's event wait,
// handling events as they arrive, and goes on once it can be seen.
#pragma once

#include <functional>

namespace nimbolo {

struct ShowContext;
class VisibilityWatch;

// Returns at once when the show can be seen. Otherwise waits for events, each
// wait ending at the latest when the watch wants to ask the server again, and
// returns as soon as the show can be seen (true) or is asked to stop, or
// `goOn` says to end the show (false). `goOn` is asked after every wait.
bool WaitUntilSeen(ShowContext& show, VisibilityWatch& watch, const std::function<bool()>& goOn);

} // namespace nimbolo
