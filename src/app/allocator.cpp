// The allocator policy of the programs, read by jemalloc before the first allocation.
// Images and clips are read into blocks of several MiB of fresh memory, and on a virtual machine the first touch of
// each 4 KiB page costs tens of microseconds: more than decoding the image. jemalloc hands its memory out in 2 MiB
// pages and keeps what a closed study freed for the next one. MALLOC_CONF in the environment still overrides it.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "thp:always,metadata_thp:auto";
}
