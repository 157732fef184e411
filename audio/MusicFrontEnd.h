#pragma once
// Playing the open mod's music and the script tools' sound previews.
//
// A music entry names a piece without its extension; the piece lies in the mod's Music
// folder as a .wav, .mp3 or .ogg file (tried in that order, played by a media player that
// is kept for reuse) or, when none of those exists, as a sequenced song (.brl). Music names
// build paths only when they are one safe path component. While the sound system is off
// (no audio device) nothing here plays.
#include <string>

namespace tolva::audio {

// Plays piece n of the open mod after stopping all music. An n outside the list does
// nothing.
void PlayModMusic(int n);

// Sound previews. kind 0: a sound resource of the program, by name; 1: a sound file, by
// path; 2: song n of the open mod (n clamped into the list), .brl only; 3: sound-effect
// slot n. mode 0 play once, 1 play without cutting off a sound that already plays, 2 stop,
// 3 play looping (mode 1 does nothing for sound effects).
void PlaySoundPreview(int kind, int mode, const std::string& name, int n);

// Plays a music file through its media player from the start: 1 when a player of that file
// existed (it restarts), else 0 (a new player is made; one that cannot open the file is
// dropped with a console line). The flag is ignored.
int PlayFile(const std::string& file, bool flag);
// Stops the media player of that file: 1 when there was one, else 0.
int StopFile(const std::string& file);

// Stops all music: the sequenced song and every media player.
void StopMusic();
// Whether the sequenced song plays (media files are not counted: the Play Music button
// cannot stop them).
bool IsMusicPlaying();

} // namespace tolva::audio
