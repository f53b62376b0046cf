#include "devicelayer/media/FrameMemory.h"

#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// Frame buffers are megabytes and are made on decoding threads, which each
// take memory from an allocator pool of their own. With glibc's sliding
// threshold, a freed large buffer raises the threshold and the next ones come
// from those pools, where they stay after the windows close. A fixed
// threshold keeps every buffer of this size mapped on its own, so closing a
// window gives it back. The pools themselves each keep some memory for good
// once made, and glibc makes up to eight per processor: with a stream and a
// decoding thread per window, 64 windows made 64 pools that still held 8 MB
// after every window had closed, and one per processor still kept about
// 2 MB. With every frame buffer mapped on its own, the pools serve small
// allocations only, which each thread's own cache mostly answers: two pools
// (the main one and one more) keep under 1 MB once the windows close and
// cost no measurable time with 64 windows open.
void SetUpFrameMemory()
{
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 256 * 1024);
        mallopt(M_ARENA_MAX, 2);
    });
#endif
}

void GiveBackFreedFrameMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
