#pragma once

// When the frame loop must draw. An idle window draws nothing: frames follow input, a finished request, the
// caret's blink and the request notice's clock, and nothing else wakes the loop.

// Milliseconds the loop may wait for an event before it must draw; 0: draw now; -1: wait for an event.
int MillisecondsUntilNextFrame();

// After input Dear ImGui needs a few frames to settle (trickled events, popups that measure themselves).
void InputArrived();
void FrameDrawn();
