// The allocator policy of the programs, read by jemalloc before the first allocation.
// Images and clips are read into fresh memory, and on a virtual machine the first touch of each 4 KiB page costs
// tens of microseconds: more than decoding the image. jemalloc hands its memory out in 2 MiB pages and keeps what a
// closed study freed for the next one (for ten seconds, its default). One arena: the workstation's few threads hardly
// contend for it, and every further arena holds huge pages of its own, which only costs memory.
// MALLOC_CONF in the environment still overrides it.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "thp:always,metadata_thp:auto,narenas:1";
}
