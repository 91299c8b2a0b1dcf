// What the stand-in allocator offers beyond the browser's own.
#pragma once

// The number of blocks handed out and not yet freed.
extern "C" long StandinLiveBlocks();
