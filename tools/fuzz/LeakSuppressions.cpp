// Leaks of system libraries that every fuzz program and replay ignores, so that a run stops
// only for leaks of our own. Each names the exact frame that allocates.
extern "C" const char* __lsan_default_suppressions()
{
    // libsndfile 1.2.0 (Debian 12) opening an Ogg Vorbis file that holds the identification
    // header and nothing after it: it calls libvorbis's vorbis_info_init and, when the next
    // header is missing, returns its error without vorbis_info_clear, so the 5,784-byte
    // codec setup block stays allocated. A plain sf_open shows it; not ours to free.
    // fontconfig, which Qt's font lookup of the window targets goes through, keeps blocks of
    // its configuration past the end of the program (no symbols to name a frame by).
    return "leak:vorbis_info_init\n"
           "leak:libfontconfig.so.1\n";
}
