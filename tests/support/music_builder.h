// Music data made in code for the music tests and benchmarks: a MUS score,
// a MIDI file, damaged songs, a burst of notes, an FM instrument bank,
// a FLAC file carrying Vorbis comments (loop points), a minimal tracker
// module, a sound font of a chosen size, an MP3 through libsndfile's MPEG writer, streamed songs damaged in
// their middle or cut, and a song-recording music module that can stand in
// a slot of the module list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/i_music.h"

namespace kvtest
{

// A MUS lump playing notes on channels 0 and 1 for about `seconds` seconds,
// ending with the score end.
std::vector<uint8_t> MakeMusScore(int seconds);

// A Standard MIDI File of the given division around the tracks' events
// (delta time and event bytes each); an end-of-track event closes every
// track.  One track makes a type 0 file, more a type 1 file.
std::vector<uint8_t> MakeMidiFile(const std::vector<std::vector<uint8_t>> &tracks, uint16_t division = 96);

// Songs of the kinds damaged add-ons carry (MIDI headers alone or with
// impossible track counts, cut tracks, track lengths beyond the data, MUS
// headers whose instrument list cannot fit, cut scores, text), each with
// the reason the music front end gives when it refuses it.
struct DamagedSong
{
    const char *what;
    std::vector<uint8_t> data;
    const char *why;
};
std::vector<DamagedSong> DamagedSongs(void);

// A sound MIDI file whose one track holds only its end: a song that takes
// no time.
std::vector<uint8_t> MakeEmptyMidiSong(void);

// A sound MIDI file of `notes` note-ons at tick 0 (keys and channels taken
// in turn) whose end is at tick 1: every pass of the looping song starts
// far more notes than a synthesizer has voices.
std::vector<uint8_t> MakeNoteBurstSong(int notes);

// An FM instrument bank of `size` bytes (the full bank is 6308): every
// instrument a sine carrier with a silent modulator, sustained while the
// key is held, tuned an octave down (base note offset -12), so that key 69
// sounds at 440 Hz.  Program 1 is a double-voice instrument; percussion key
// 36 has the fixed note 50.
std::vector<uint8_t> MakeOplBank(size_t size = 6308);

// A Vorbis comment structure: the vendor string, then the comments
// ("NAME=value"), each with its little-endian 32-bit length.
std::vector<uint8_t> VorbisComments(const std::string &vendor, const std::vector<std::string> &comments);

// A 16-bit FLAC file of the frames with a VORBIS_COMMENT block holding the
// comments ("NAME=value"), placed after the stream information.  With
// `last_before` the block before the comments is flagged as the last one,
// so that a reader must not find them.
std::vector<uint8_t> MakeFlacWithComments(int channels, int rate, const std::vector<short> &frames,
                                          const std::vector<std::string> &comments, bool last_before = false);

// Mono frames whose value tells the frame number: frame i holds
// MarkerValue(i).
std::vector<short> MarkedFrames(int count);
short MarkerValue(int64_t frame);

// A four-channel tracker module of one pattern at the fastest speed: a
// square-wave note in row 0, about 1.3 seconds long.
std::vector<uint8_t> MakeTrackerModule(void);

// An MP3 (layer III) of a stereo tone, or empty when the installed
// libsndfile cannot write MPEG.
std::vector<uint8_t> MakeMp3(int rate, int seconds);

// The same with 10 KB of noise over its bytes 10000-20000, more than the
// decoder looks through for its next frame; empty as above.
std::vector<uint8_t> MakeMp3WithNoise(int rate, int seconds);

// Streamed songs damaged where a level's music would be: a FLAC, an Ogg
// Vorbis (whose decoder stops at the damage without an error) and an MP3
// (when libsndfile can write MPEG here) each with noise over part of their
// middle, and an MP3 cut after 300 bytes.  why is a pattern (a POSIX
// extended regular expression) of what the line that names the lump says
// after its name, to the line's end: "stops: ..." for a song that stops
// when its decoder gives up, "plays nothing: ..." for one refused at once.
// It holds our words and the numbers we print; where the line carries a
// reason the decoding library gives, it asks for a reason there, whatever
// its words.
struct DamagedStream
{
    const char *what;
    std::vector<uint8_t> data;
    const char *why;
};
std::vector<DamagedStream> DamagedStreams(void);
// Whether `line` holds `named` and, after it to the line's end, what the
// pattern `why` (of a DamagedStream) matches.
bool SaysWhy(const std::string &line, const std::string &named, const std::string &why);
// How many lines of `text` say `named` followed by `why`, as above.
int LinesSayingWhy(const std::string &text, const std::string &named, const std::string &why);

// Steady white noise of the given RMS level (0-1), stereo 16-bit.
std::vector<short> Noise(int rate, int seconds, double rms);

// Writes a SoundFont 2 file of one preset (bank 0, program 0) playing one
// looped sample of `sample_frames` 16-bit frames on every key, so that its
// size (about twice the frames, in bytes) is the test's to choose.  The
// sample data is written in blocks: a font of hundreds of megabytes takes
// no such memory to make.  False when the file cannot be written.
bool WriteSoundFont(const std::string &path, uint32_t sample_frames);

// The first sound font the FluidSynth module finds through its folder
// setting as it stands (the default folders when it is empty): the file
// and its name in the player list; both empty when there is none.
struct SoundFont
{
    std::string path;
    std::string device;
};
SoundFont InstalledSoundFont(void);

// A music module that accepts every song and records what it received.
struct RecordingMusicModule
{
    RecordingMusicModule();  // installs itself in slot 1 of music_modules
    ~RecordingMusicModule(); // puts the native MIDI module back
    RecordingMusicModule(const RecordingMusicModule &) = delete;
    RecordingMusicModule &operator=(const RecordingMusicModule &) = delete;
};
extern std::vector<std::vector<uint8_t>> recorded_songs;
extern std::vector<std::string> recorded_calls;

} // namespace kvtest
