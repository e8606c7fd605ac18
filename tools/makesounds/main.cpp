// Makes the four alarm sounds the program plays by default, as short PCM WAV files (mono,
// 16-bit, 22,050 Hz): rising notes when the conditions turn good, falling notes when they
// turn bad, a warble when rain starts, and three urgent beeps when the roof relay closes.
//   makesounds <output folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;

// One note: frequency (0 for a pause), length, and how much of the third harmonic makes it
// harsher.
struct Note {
    double hertz;
    double seconds;
    double harshness = 0;
};

std::vector<std::int16_t> synthesise(const std::vector<Note> &notes) {
    std::vector<std::int16_t> samples;
    const double fade = 0.006; // seconds of rise and fall: no click at the edges of a note
    for (const Note &note : notes) {
        const int count = static_cast<int>(note.seconds * kRate);
        for (int i = 0; i < count; ++i) {
            const double t = double(i) / kRate;
            const double envelope =
                std::min({1.0, t / fade, (note.seconds - t) / fade}) * (note.hertz > 0 ? 1 : 0);
            const double phase = 2 * std::numbers::pi * note.hertz * t;
            const double wave = (std::sin(phase) + note.harshness * std::sin(3 * phase) / 3) /
                                (1 + note.harshness / 3);
            samples.push_back(
                static_cast<std::int16_t>(std::lround(0.45 * 32767 * envelope * wave)));
        }
    }
    return samples;
}

void put(std::string &out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string wav(const std::vector<std::int16_t> &samples) {
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    put(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    put(out, 16, 4);        // fmt chunk size
    put(out, 1, 2);         // PCM
    put(out, 1, 2);         // mono
    put(out, kRate, 4);     // samples per second
    put(out, kRate * 2, 4); // bytes per second
    put(out, 2, 2);         // bytes per frame
    put(out, 16, 2);        // bits per sample
    out += "data";
    put(out, dataBytes, 4);
    for (std::int16_t s : samples)
        put(out, static_cast<std::uint16_t>(s), 2);
    return out;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makesounds <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const struct {
        const char *name;
        std::vector<Note> notes;
    } sounds[] = {
        {"GoodConditions.wav", {{523.25, 0.14}, {659.25, 0.14}, {783.99, 0.30}}},
        {"BadConditions.wav", {{783.99, 0.16}, {622.25, 0.16}, {523.25, 0.36}}},
        {"Rain_pending.wav",
         {{880, 0.11}, {698.46, 0.11}, {880, 0.11}, {698.46, 0.11}, {880, 0.11}, {698.46, 0.22}}},
        {"BadCond_relayClose.wav",
         {{1046.5, 0.18, 0.8}, {0, 0.08}, {1046.5, 0.18, 0.8}, {0, 0.08}, {1046.5, 0.36, 0.8}}},
    };
    for (const auto &sound : sounds) {
        const std::string path = folder + "/" + sound.name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << wav(synthesise(sound.notes));
        if (!out.flush()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
