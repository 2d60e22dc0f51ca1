// Builders of music fixtures and the recording music module (see the header).

#include "support/music_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include <regex.h>
#include <sndfile.h>

#include "support/sound_builder.h"
#include "support/wad_builder.h"

namespace kvtest
{

// Builds music fixtures in memory and checks or records what the music code makes of them. The
// small formats are written byte by byte, while FLAC, Ogg Vorbis and MP3 data come from
// MakeSoundFile. Damaged fixtures start as a whole song and have bytes overwritten or cut off, so
// their offsets depend on the exact layout the builders write. The noise generators have fixed
// seeds, so repeated runs get the same damage. RecordingMusicModule swaps a module into slot 1 of
// music_modules, whose callbacks append to the two global logs here; building a recorder clears
// both logs.
std::vector<std::vector<uint8_t>> recorded_songs;
// Holds "register", "play", "stop" or "song" in call order. The logs outlive the recorder, so they
// can still be read after it has gone.
std::vector<std::string> recorded_calls;

// A note takes 6 bytes and there are 4 a second, so the score has 24 * seconds + 1 bytes: 25 for
// one second. The header keeps that length in 16 bits, so seconds must not exceed 2730 (65521
// bytes).
std::vector<uint8_t> MakeMusScore(int seconds)
{
    std::vector<uint8_t> score;
    const int notes = seconds * 4; // a note every quarter second (35 ticks)
    for (int i = 0; i < notes; ++i)
    {
        const uint8_t channel = static_cast<uint8_t>(i % 2);
        const uint8_t key = static_cast<uint8_t>(60 + (i % 12));
        score.push_back(static_cast<uint8_t>(0x10 | channel)); // play note
        // Bit 7 of the key byte says that a volume byte follows; without it the 110 would be read
        // as the next event.
        score.push_back(static_cast<uint8_t>(0x80 | key));
        score.push_back(110);
        // Bit 7 of the event byte closes the group, which is why a delay is read after the key.
        score.push_back(static_cast<uint8_t>(0x80 | channel)); // release, last of the group
        score.push_back(key);
        score.push_back(35);                                   // delay
    }
    score.push_back(0x60); // score end
    const uint16_t start = 16;
    const uint16_t length = static_cast<uint16_t>(score.size());
    // Bytes 4-5 and 6-7 hold the score's length and start, low byte first. Bytes 12-13 hold the
    // instrument count, 1 here, which DamagedSongs overwrites.
    std::vector<uint8_t> out = {'M', 'U', 'S', 0x1A, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                                static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8), 2, 0, 0, 0, 1, 0, 0,
                                0};
    out.reserve(out.size() + score.size());
    out.insert(out.end(), score.begin(), score.end());
    return out;
}

std::vector<uint8_t> MakeMidiFile(const std::vector<std::vector<uint8_t>> &tracks, uint16_t division)
{
    const auto n = static_cast<uint16_t>(tracks.size());
    // The header is 14 bytes, its numbers high byte first: the type ends in byte 9, the track
    // count is in bytes 10-11 and the division in 12-13. DamagedSongs edits these bytes by index.
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<uint8_t>(n > 1 ? 1 : 0),
                                static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n),
                                static_cast<uint8_t>(division >> 8), static_cast<uint8_t>(division)};
    for (const std::vector<uint8_t> &events : tracks)
    {
        // The 4 extra bytes are the end-of-track event appended below: 8 event bytes give a length
        // of 12.
        const auto length = static_cast<uint32_t>(events.size() + 4);
        out.insert(out.end(), {'M', 'T', 'r', 'k', static_cast<uint8_t>(length >> 24),
                               static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 8),
                               static_cast<uint8_t>(length)});
        out.insert(out.end(), events.begin(), events.end());
        out.insert(out.end(), {0x00, 0xFF, 0x2F, 0x00});
    }
    return out;
}

std::vector<uint8_t> MakeEmptyMidiSong(void)
{
    // The inner braces are one track without events; a plain {} would give a file with no track at
    // all.
    return MakeMidiFile({{}});
}

std::vector<uint8_t> MakeNoteBurstSong(int notes)
{
    std::vector<uint8_t> events;
    for (int i = 0; i < notes; ++i)
    {
        // Channels repeat after 16 notes and keys after 128. As 16 divides 128, a key comes back
        // on the same channel: note 130 is key 2 on channel 2, just like note 2.
        const int channel = i % 16;
        events.insert(events.end(), {0x00, static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(i % 128), 100});
    }
    // The song's last event, a tick later: all notes off on channel 0.
    events.insert(events.end(), {0x01, 0xB0, 123, 0});
    return MakeMidiFile({events});
}

std::vector<DamagedSong> DamagedSongs(void)
{
    // The base song is 34 bytes: 14 of file header, 8 of track header, 8 of events and 4 of
    // end-of-track. The track's length, 12, sits in bytes 18-21.
    const std::vector<uint8_t> song = MakeMidiFile({{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0}});
    std::vector<uint8_t> many_tracks = song;
    many_tracks[10] = 0xFF; // 65535 tracks
    many_tracks[11] = 0xFF;
    // Keeps the file header alone, with no track chunk after it, so that the count of 0 set below
    // agrees with the data.
    std::vector<uint8_t> no_tracks(song.begin(), song.begin() + 14);
    no_tracks[9] = 1; // type 1
    no_tracks[11] = 0;
    // Takes off the 4-byte end-of-track event and the last byte of the note-off. The track still
    // claims 12 bytes but has 7.
    std::vector<uint8_t> cut(song.begin(), song.end() - 5);
    std::vector<uint8_t> long_track = song;
    // This is the top byte of the length: 12 becomes 0x1000000C, the 268435468 that the expected
    // reason quotes.
    long_track[18] = 0x10; // the track claims 256 MiB more than it has
    std::vector<uint8_t> mus = MakeMusScore(1);
    std::vector<uint8_t> many_instruments = mus;
    many_instruments[12] = 0xFF;
    many_instruments[13] = 0xFF;
    // Drops just the score-end event; the header still claims 25 bytes where 24 are left.
    std::vector<uint8_t> cut_score(mus.begin(), mus.end() - 1);
    const std::string text = "MUSIC = some text, not a song";
    // These reasons are plain text, unlike the patterns of DamagedStreams: their brackets are not
    // escaped, so they cannot be given to SaysWhy. Some break off before the closing bracket and
    // so hold only the start of a message.
    return {
        {"MIDI header chunk alone", {'M', 'T', 'h', 'd', 0, 0, 0, 6},
         "damaged MIDI data (ReadFileHeader: 8 bytes are too few for a MIDI file)"},
        {"no tracks", no_tracks, "damaged MIDI data (ReadFileHeader: Only type 0/1 MIDI files supported!)"},
        {"65535 tracks", many_tracks, "damaged MIDI data (ReadFileHeader: 65535 tracks do not fit"},
        {"track cut short", cut, "damaged MIDI data (ReadByte: Unexpected end of file"},
        {"track length beyond the data", long_track, "damaged MIDI data (ReadTrack: Track 1 claims 268435468 bytes"},
        {"MUS instrument list beyond the score", many_instruments,
         "damaged MUS data (65535 instruments do not fit before the score at byte 16)"},
        {"MUS score cut short", cut_score, "damaged MUS data (score ends without its end event)"},
        {"text", std::vector<uint8_t>(text.begin(), text.end()), "no music player takes its format"},
    };
}

std::vector<uint8_t> MakeOplBank(size_t size)
{
    // 128 programs and 47 percussion instruments of 36 bytes after an 8-byte mark: 8 + 36 * 175 =
    // 6308, the default size.
    constexpr size_t header = 8, instr = 36, count = 128 + 47;
    std::vector<uint8_t> bank(header + instr * count, 0);
    std::memcpy(bank.data(), "#OPL_II#", 8);
    for (size_t i = 0; i < count; ++i)
    {
        uint8_t *p = &bank[header + i * instr];
        for (int v = 0; v < 2; ++v)
        {
            // An instrument starts with 2 bytes of flags, its fine tuning and its fixed note; two
            // voices of 16 bytes follow, at offsets 4 and 20.
            uint8_t *voice = p + 4 + 16 * v;
            voice[0] = 0x21; // modulator: sustained, multiplier 1
            voice[1] = 0xF0; // attack 15, decay 0
            voice[2] = 0x0F; // sustain at full level, release 15
            // The level is an attenuation, so 0x3F is the quietest. The carrier's own level,
            // voice[12], stays 0, the loudest.
            voice[5] = 0x3F; // modulator silent: a pure carrier
            voice[7] = 0x21; // carrier likewise
            voice[8] = 0xF0;
            voice[9] = 0x0F;
            const auto offset = static_cast<int16_t>(-12);
            // Copies the number in the host's byte order. The bank wants the low byte first, F4 FF
            // for -12, so this relies on a little-endian host.
            std::memcpy(voice + 14, &offset, 2);
        }
    }
    bank[header + 1 * instr] = 0x04;            // program 1: double voice
    bank[header + 1 * instr + 2] = 128;         // its fine tuning: none
    // The percussion entries come after the 128 programs and start at key 35, so key 36 is entry
    // 129.
    bank[header + (128 + 1) * instr] = 0x01;    // percussion key 36: fixed note
    bank[header + (128 + 1) * instr + 3] = 50;
    // A size below 6308 cuts the bank short, even inside an instrument; a larger one pads it with
    // zeros.
    bank.resize(size, 0);
    return bank;
}

std::vector<uint8_t> VorbisComments(const std::string &vendor, const std::vector<std::string> &comments)
{
    std::vector<uint8_t> body;
    body.reserve(8 + vendor.size());
    PutLE32(body, static_cast<uint32_t>(vendor.size()));
    body.insert(body.end(), vendor.begin(), vendor.end());
    PutLE32(body, static_cast<uint32_t>(comments.size()));
    for (const std::string &c : comments)
    {
        PutLE32(body, static_cast<uint32_t>(c.size()));
        body.insert(body.end(), c.begin(), c.end());
    }
    // No framing bit is added: a FLAC comment block goes without the one that ends an Ogg Vorbis
    // comment header.
    return body;
}

std::vector<uint8_t> MakeFlacWithComments(int channels, int rate, const std::vector<short> &frames,
                                          const std::vector<std::string> &comments, bool last_before)
{
    std::vector<uint8_t> flac = MakeSoundFile(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, channels, rate, frames);
    const std::vector<uint8_t> body = VorbisComments("fixture", comments);
    // "fLaC", then the stream information block (4 + 34 bytes).
    const size_t after_info = 4 + 4 + 34;
    // Bit 7 of a block's first byte marks the last metadata block. It has to be read here, before
    // either branch below changes it.
    const bool info_was_last = flac[4] & 0x80;
    if (last_before)
    {
        flac[4] |= 0x80;
    }
    else
    {
        flac[4] &= 0x7F;
    }
    std::vector<uint8_t> block;
    // Type 4 is VORBIS_COMMENT. The block takes over the last-block flag when the stream
    // information had it, unless last_before leaves the flag there. If other blocks follow, it
    // stays unflagged so that a reader goes on to them.
    block.push_back(static_cast<uint8_t>(4 | (info_was_last && !last_before ? 0x80 : 0)));
    // The length is 24 bits, high byte first, and does not count this 4-byte header.
    block.push_back(static_cast<uint8_t>(body.size() >> 16));
    block.push_back(static_cast<uint8_t>(body.size() >> 8));
    block.push_back(static_cast<uint8_t>(body.size()));
    block.insert(block.end(), body.begin(), body.end());
    flac.insert(flac.begin() + static_cast<long>(after_info), block.begin(), block.end());
    return flac;
}

short MarkerValue(int64_t frame)
{
    // For frames from 0 up, the values run from -15000 to 15010 and so fit a short. 7 and 30011
    // share no factor, so a value comes back only after 30011 frames. Frame 1 gives -14993; frame
    // 4288 gives 30016 % 30011 - 15000 = -14995.
    return static_cast<short>((frame * 7) % 30011 - 15000);
}

std::vector<short> MarkedFrames(int count)
{
    std::vector<short> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        out[static_cast<size_t>(i)] = MarkerValue(i);
    }
    return out;
}

// The parts must follow in this order, as the format has no offsets: title (20 bytes), 31 sample
// headers of 30, song length and restart, 128 pattern orders, the "M.K." mark, one pattern of 1024
// bytes and 64 bytes of sample data, 2172 in all.
std::vector<uint8_t> MakeTrackerModule(void)
{
    std::vector<uint8_t> mod(20, 0);
    std::memcpy(mod.data(), "fixture", 7);
    const int sample_words = 32;
    for (int s = 0; s < 31; ++s)
    {
        uint8_t header[30] = {};
        if (s == 0)
        {
            std::memcpy(header, "square", 6);
            header[22] = 0;
            // Lengths are 16-bit words, high byte first, so 32 here means 64 bytes of sample data.
            header[23] = sample_words; // length in words
            header[25] = 64;           // volume
            header[26] = 0;
            header[27] = 0;            // loop start
            header[28] = 0;
            header[29] = sample_words; // loop length: the whole sample repeats
        }
        else
        {
            // An unused sample has a loop length of one word, the format's usual way to say that
            // it does not loop.
            header[29] = 1;
        }
        mod.insert(mod.end(), header, header + 30);
    }
    mod.push_back(1);   // song length
    mod.push_back(127); // restart
    for (int i = 0; i < 128; ++i)
    {
        mod.push_back(0);
    }
    mod.insert(mod.end(), {'M', '.', 'K', '.'});
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    // Row 0, channel 0: sample 1, period 428 (C-2), effect F01 (speed 1).
    pattern[0] = 0x01;
    pattern[1] = 0xAC;
    pattern[2] = 0x1F;
    pattern[3] = 0x01;
    mod.insert(mod.end(), pattern.begin(), pattern.end());
    for (int i = 0; i < sample_words * 2; ++i)
    {
        // Samples are signed 8-bit: half the loop at 100 and half at -100 make one period of the
        // square wave.
        mod.push_back(static_cast<uint8_t>(i < sample_words ? 100 : -100));
    }
    return mod;
}

std::vector<uint8_t> MakeMp3(int rate, int seconds)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    // Asks first whether this libsndfile knows the format, so that a build without MPEG gives an
    // empty result that callers can test for.
    if (!sf_format_check(&info))
    {
        return {};
    }
    std::vector<short> frames(static_cast<size_t>(rate) * seconds * 2);
    for (size_t i = 0; i < frames.size() / 2; ++i)
    {
        const short v = static_cast<short>(12000 * std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / rate));
        frames[2 * i] = v;
        frames[2 * i + 1] = v;
    }
    return MakeSoundFile(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, rate, frames);
}

namespace
{

// Replaces bytes [from, to) with noise.
std::vector<uint8_t> WithNoise(std::vector<uint8_t> data, size_t from, size_t to)
{
    // The generator is made afresh with the same seed in each call, so equal ranges get equal
    // noise. A range reaching past the data is cut at its end.
    std::mt19937 gen(99);
    for (size_t i = from; i < to && i < data.size(); ++i)
    {
        data[i] = static_cast<uint8_t>(gen());
    }
    return data;
}

// An MP3 with noise over more bytes than the decoder looks through for its
// next frame.
std::vector<uint8_t> WithMp3Noise(const std::vector<uint8_t> &mp3)
{
    return mp3.empty() ? mp3 : WithNoise(mp3, 10000, 20000);
}

} // namespace

std::vector<uint8_t> MakeMp3WithNoise(int rate, int seconds)
{
    return WithMp3Noise(MakeMp3(rate, seconds));
}

std::vector<DamagedStream> DamagedStreams(void)
{
    // The patterns below quote frame counts worked out from this rate: 5 seconds are 220500 frames
    // and 2 seconds 88200. Change the rate or a length and they must change too.
    const int rate = 44100;
    std::vector<short> tone(static_cast<size_t>(rate) * 5 * 2);
    for (size_t i = 0; i < tone.size() / 2; ++i)
    {
        tone[2 * i] = tone[2 * i + 1] = static_cast<short>(12000 * std::sin(static_cast<double>(i) * 0.0627));
    }
    // Two seconds of noise, so that the song reaches the damage soon.
    const std::vector<uint8_t> ogg = MakeSoundFile(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, rate, Noise(rate, 2, 0.1));
    // A library's reason, in whatever words: anything but the line's end.
    std::vector<DamagedStream> songs = {
        {"FLAC with noise in its middle",
         WithNoise(MakeSoundFile(SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, rate, tone), 8000, 28000),
         R"(stops: damaged sound data \(only [0-9]+ of its 220500 frames could be read: .+\))"},
        // The decoder skips the noise and ends short of the frames the
        // data announces; its library may name no error.
        {"Ogg Vorbis with 10 KiB of noise in its middle", WithNoise(ogg, 12000, 22240),
         R"(stops: damaged sound data \(only [0-9]+ of its 88200 frames could be read(: .+)?\))"},
    };
    const std::vector<uint8_t> mp3 = MakeMp3(rate, 5);
    // Without an MPEG writer the list ends after the FLAC and Ogg Vorbis songs, so callers must
    // not count on five entries.
    if (!mp3.empty())
    {
        songs.push_back({"MP3 with noise in its middle", WithMp3Noise(mp3), R"(stops: damaged MP3 data \(.+\))"});
        songs.push_back({"MP3 cut after 300 bytes", std::vector<uint8_t>(mp3.begin(), mp3.begin() + 300),
                         R"(plays nothing: damaged MP3 data \(the data ends inside a frame\))"});
        songs.push_back({"MP3 in WAV with noise in its middle", MakeMp3InWav(WithMp3Noise(mp3), rate, 2),
                         R"(stops: damaged MP3 data \(.+\))"});
    }
    return songs;
}

// Finds the first place where `named` stands, as plain text, and matches all that follows it. Any
// separator between the two must therefore be in `named`: for "X: stops: ..." and a pattern
// starting with "stops", it is "X: ".
bool SaysWhy(const std::string &line, const std::string &named, const std::string &why)
{
    const size_t at = line.find(named);
    if (at == std::string::npos)
    {
        return false;
    }
    // The pattern as POSIX extended expression, to the line's end.
    regex_t pattern;
    // The brackets keep alternatives inside the anchors: "a|b" alone would become "^a|b$", which
    // also accepts text merely starting with a. A pattern that does not compile counts as no
    // match.
    if (regcomp(&pattern, ("^(" + why + ")$").c_str(), REG_EXTENDED | REG_NOSUB) != 0)
    {
        return false;
    }
    const bool says = regexec(&pattern, line.substr(at + named.size()).c_str(), 0, nullptr, 0) == 0;
    regfree(&pattern);
    return says;
}

int LinesSayingWhy(const std::string &text, const std::string &named, const std::string &why)
{
    int n = 0;
    size_t start = 0;
    while (start < text.size())
    {
        // The last line may lack its newline: find then gives npos, and min turns that into the
        // end of the text. Moving start past that end stops the loop.
        const size_t end = std::min(text.find('\n', start), text.size());
        n += SaysWhy(text.substr(start, end - start), named, why) ? 1 : 0;
        start = end + 1;
    }
    return n;
}

namespace
{

// A name field of `size` bytes, zero-filled.
void PutName(std::vector<uint8_t> &out, const char *name, size_t size)
{
    // Cuts a long name to size - 1, so at least one zero always ends the field.
    const size_t length = std::min(std::strlen(name), size - 1);
    out.insert(out.end(), name, name + length);
    out.insert(out.end(), size - length, 0);
}

// Writes the id, the body's length with the low byte first, and the body. RIFF wants a pad byte
// after an odd body and none is added here, so bodies must have an even length.
void PutChunk(std::vector<uint8_t> &out, const char *id, const std::vector<uint8_t> &body)
{
    out.insert(out.end(), id, id + 4);
    PutLE32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

} // namespace

bool WriteSoundFont(const std::string &path, uint32_t sample_frames)
{
    // The sample, then the 46 zero frames every sample is followed by.
    const uint32_t frames = std::max<uint32_t>(sample_frames, 64);
    // Counted in 64 bits so that a huge frame count does not wrap before the size check below.
    const uint64_t sample_bytes = (static_cast<uint64_t>(frames) + 46) * 2;

    std::vector<uint8_t> info;
    PutChunk(info, "ifil", {2, 0, 1, 0});
    PutChunk(info, "isng", {'E', 'M', 'U', '8', '0', '0', '0', 0});
    PutChunk(info, "INAM", {'T', 'e', 's', 't', 0, 0});

    // The hydra: one preset of one zone naming instrument 0, whose one
    // zone loops sample 0; each list ends with its terminal record.
    std::vector<uint8_t> phdr, pbag, pmod(10, 0), pgen, inst, ibag, imod(10, 0), igen, shdr;
    PutName(phdr, "Preset", 20);
    PutLE16(phdr, 0); // program
    PutLE16(phdr, 0); // bank
    PutLE16(phdr, 0); // first bag
    PutLE32(phdr, 0);
    PutLE32(phdr, 0);
    PutLE32(phdr, 0);
    PutName(phdr, "EOP", 20);
    PutLE16(phdr, 0);
    PutLE16(phdr, 0);
    // A record's items run up to the first index of the next record, so the terminal's 1 gives the
    // preset bag 0 alone.
    PutLE16(phdr, 1);
    PutLE32(phdr, 0);
    PutLE32(phdr, 0);
    PutLE32(phdr, 0);
    for (uint32_t bag : {0u, 1u})
    {
        PutLE16(pbag, bag); // generator
        PutLE16(pbag, 0);   // modulator
    }
    PutLE16(pgen, 41); // instrument
    PutLE16(pgen, 0);
    PutLE32(pgen, 0);
    PutName(inst, "Instrument", 20);
    PutLE16(inst, 0);
    PutName(inst, "EOI", 20);
    PutLE16(inst, 1);
    // The instrument's zone owns generators 0 and 1, so its terminal bag starts at 2.
    for (uint32_t bag : {0u, 2u})
    {
        PutLE16(ibag, bag);
        PutLE16(ibag, 0);
    }
    // The order matters: the sample generator must be the last of its zone, as anything after it
    // is ignored.
    PutLE16(igen, 54); // sample modes: loop
    PutLE16(igen, 1);
    PutLE16(igen, 53); // sample
    PutLE16(igen, 0);
    PutLE32(igen, 0);
    PutName(shdr, "Sample", 20);
    PutLE32(shdr, 0);          // start
    PutLE32(shdr, frames);     // end
    PutLE32(shdr, 8);          // loop start
    PutLE32(shdr, frames - 8); // loop end
    PutLE32(shdr, 44100);
    shdr.push_back(60); // original key
    shdr.push_back(0);
    PutLE16(shdr, 0);
    PutLE16(shdr, 1); // mono
    PutName(shdr, "EOS", 20);
    shdr.insert(shdr.end(), 26, 0);
    std::vector<uint8_t> pdta = {'p', 'd', 't', 'a'};
    PutChunk(pdta, "phdr", phdr);
    PutChunk(pdta, "pbag", pbag);
    PutChunk(pdta, "pmod", pmod);
    PutChunk(pdta, "pgen", pgen);
    PutChunk(pdta, "inst", inst);
    PutChunk(pdta, "ibag", ibag);
    PutChunk(pdta, "imod", imod);
    PutChunk(pdta, "igen", igen);
    PutChunk(pdta, "shdr", shdr);

    std::vector<uint8_t> head = {'R', 'I', 'F', 'F'};
    const uint64_t sdta_size = 4 + 8 + sample_bytes;
    // The 4 is "sfbk"; each list adds 8 for its id and length. The info list adds 4 more for
    // "INFO", while sdta_size and pdta already count their own type names.
    const uint64_t riff_size = 4 + (8 + 4 + info.size()) + (8 + sdta_size) + (8 + pdta.size());
    // RIFF sizes are 32-bit. A larger font is refused here, before the file is opened, so an
    // existing file at the path stays as it was.
    if (riff_size > UINT32_MAX)
    {
        return false;
    }
    PutLE32(head, static_cast<uint32_t>(riff_size));
    head.insert(head.end(), {'s', 'f', 'b', 'k', 'L', 'I', 'S', 'T'});
    PutLE32(head, static_cast<uint32_t>(4 + info.size()));
    head.insert(head.end(), {'I', 'N', 'F', 'O'});
    head.insert(head.end(), info.begin(), info.end());
    head.insert(head.end(), {'L', 'I', 'S', 'T'});
    PutLE32(head, static_cast<uint32_t>(sdta_size));
    head.insert(head.end(), {'s', 'd', 't', 'a', 's', 'm', 'p', 'l'});
    PutLE32(head, static_cast<uint32_t>(sample_bytes));

    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
    {
        return false;
    }
    bool ok = std::fwrite(head.data(), 1, head.size(), file) == head.size();
    // A tone, a period of 100 frames, written a block at a time.
    std::vector<uint8_t> block;
    // 65500 frames are 655 whole periods, so the tone runs on smoothly from one block to the next.
    for (uint32_t i = 0; i < 65500; ++i)
    {
        PutLE16(block, static_cast<uint16_t>(static_cast<int16_t>(8000.0 * std::sin(i * 2.0 * M_PI / 100.0))));
    }
    for (uint32_t done = 0; ok && done < frames;)
    {
        const uint32_t n = std::min<uint32_t>(frames - done, 65500);
        // Counts in items of 2 bytes, so the result compares with n frames; a short write ends the
        // loop.
        ok = std::fwrite(block.data(), 2, n, file) == n;
        done += n;
    }
    const std::vector<uint8_t> zeros(46 * 2, 0);
    ok = ok && std::fwrite(zeros.data(), 1, zeros.size(), file) == zeros.size();
    const std::vector<uint8_t> tail = [&pdta] {
        std::vector<uint8_t> out = {'L', 'I', 'S', 'T'};
        PutLE32(out, static_cast<uint32_t>(pdta.size()));
        out.insert(out.end(), pdta.begin(), pdta.end());
        return out;
    }();
    ok = ok && std::fwrite(tail.data(), 1, tail.size(), file) == tail.size();
    // The close comes first so that it happens even after a failed write, and its own result
    // counts because buffered data may reach the disk only then. A failure can leave a partial
    // file behind.
    return std::fclose(file) == 0 && ok;
}

SoundFont InstalledSoundFont(void)
{
    // The reset before makes the lists follow the folder setting as it stands now; the one after
    // keeps this lookup from leaving its lists to later callers.
    I_ResetMusicDeviceLists();
    SoundFont font;
    const char **devices = stream_fl_module.DeviceList();
    const char *path = I_FL_SoundFontPath(0);
    if (devices && path)
    {
        // Copies both strings, so the result does not depend on the module's pointers after the
        // second reset.
        font = {path, devices[0]};
    }
    I_ResetMusicDeviceLists();
    return font;
}

std::vector<short> Noise(int rate, int seconds, double rms)
{
    std::mt19937 gen(1234);
    std::normal_distribution<double> dist(0.0, rms * 32767.0);
    std::vector<short> out(static_cast<size_t>(rate) * seconds * 2);
    for (short &s : out)
    {
        // Clamps before the cast, since converting a double outside a short's range is undefined.
        // At high levels the clipping brings the real RMS below the one asked for.
        s = static_cast<short>(std::fmax(-32767.0, std::fmin(32767.0, dist(gen))));
    }
    return out;
}

namespace
{

// There is one saved slot for all recorders, so only one may live at a time: a second would save
// the recording module itself, and the module first in the slot would be lost.
const music_module_t *saved_slot;

bool RecInit(int)
{
    return true;
}
void RecNothing(void) {}
void RecVolume(int) {}
void RecSong(void *)
{
    recorded_calls.push_back("song");
}
void *RecRegister(void *data, int len)
{
    const auto *bytes = static_cast<const uint8_t *>(data);
    // Copies the bytes, so the record stays valid whatever the caller does with its data later.
    recorded_songs.emplace_back(bytes, bytes + len);
    recorded_calls.push_back("register");
    // A made-up handle that is not null; the callbacks here ignore it and it must not be
    // dereferenced.
    return reinterpret_cast<void *>(1);
}
void RecPlay(void *, bool)
{
    recorded_calls.push_back("play");
}
void RecStop(void *)
{
    recorded_calls.push_back("stop");
}
const char **RecDevices(void)
{
    return nullptr;
}
midiplayertype_t RecType(void)
{
    return MIDI_PLAYER_NONE;
}
const char *RecFormat(void)
{
    return "Recorded";
}

// Filled by position, so the entries must keep the order of music_module_t's members. RecSong and
// RecStop each serve two members, which the call log cannot tell apart.
const music_module_t recording_module = {RecInit, RecNothing, RecVolume, RecSong,  RecSong,
                                         RecRegister, RecPlay, RecStop, RecStop, RecDevices,
                                         RecNothing, RecType, RecFormat};

} // namespace

RecordingMusicModule::RecordingMusicModule()
{
    recorded_songs.clear();
    recorded_calls.clear();
    saved_slot = music_modules[1];
    music_modules[1] = &recording_module;
}

RecordingMusicModule::~RecordingMusicModule()
{
    // Puts back whatever the slot held when this recorder was built.
    music_modules[1] = saved_slot;
}

} // namespace kvtest
