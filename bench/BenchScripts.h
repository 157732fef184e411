#pragma once
// The script the script benchmarks work on: about 500 KB of events, each with text, flags,
// waits, map edits, a sound and a transfer, as a large mod's script holds them.
#include <cstdio>
#include <string>

inline std::string makeBenchScript()
{
    std::string s;
    char event[16];
    for (int e = 0; s.size() < 500 * 1024; e = (e + 1) % 10000) {
        std::snprintf(event, sizeof event, "#%04d\r\n", e);
        s += event;
        s += "<KEY<MSGWell met, traveller. The road north is closed.<NOD\r\n"
             "<FLJ0010:0200<WAI0040<CMP0012:0007:0003<SOU0005\r\n"
             "<TRA0002:0100:0010:0020<END\r\n";
    }
    return s;
}
