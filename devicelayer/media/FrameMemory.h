#pragma once
// How the process's allocator treats decoded-frame memory, so that what live
// video takes comes back when the windows close.
//
// SetUpFrameMemory() is called once at start-up, before any other thread
// runs (the allocator reads its pool limit once, when its first extra pool
// is made); later calls do nothing. A window calls it too, for programs
// that start without it; the buffer threshold then still applies.
// GiveBackFreedFrameMemory() returns what the allocator keeps of freed
// memory to the system; it walks every pool, so it is called once the last
// video window is gone, not per frame.
//
// Threads: either may be called from any thread.

void SetUpFrameMemory();
void GiveBackFreedFrameMemory();
