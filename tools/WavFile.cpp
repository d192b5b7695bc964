/*
 * Writes two float channels as a 32-bit IEEE-float stereo WAV, built byte by byte in little-endian
 * order, and reads any file libsndfile opens back into a left/right pair with its sample rate.
 * Writing fills one buffer with the 58-byte header and the interleaved samples, then passes it to
 * writeWholeFile in a single call.
 */
#include "tools/WavFile.h"

#include <sndfile.h>

#include "tools/CommandLine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace
{
// Appends the low 16 bits of value, least significant byte first; any higher bits are dropped.
void putU16(std::vector<unsigned char>& bytes, std::uint32_t value)
{
    bytes.push_back(static_cast<unsigned char>(value));
    bytes.push_back(static_cast<unsigned char>(value >> 8));
}

void putU32(std::vector<unsigned char>& bytes, std::uint32_t value)
{
    putU16(bytes, value & 0xFFFFu);
    putU16(bytes, value >> 16);
}

void putTag(std::vector<unsigned char>& bytes, const char* tag)
{
    bytes.insert(bytes.end(), tag, tag + 4);
}
} // namespace

void WavFile::write(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
                    int sampleRate)
{
    constexpr std::uint32_t kChannels = 2;
    constexpr std::uint32_t kFrameBytes = kChannels * sizeof(float);
    // Samples past the end of the shorter channel are dropped, so channels of different lengths
    // are never read out of range.
    const std::size_t frames = std::min(left.size(), right.size());
    // 12 bytes of RIFF/WAVE, 26 for the fmt chunk with its 18-byte body, 12 for fact and 8 for the
    // data chunk header: 12+26+12+8 = 58.
    constexpr std::uint64_t kHeaderBytes = 58;
    // The RIFF size field counts everything after its own first 8 bytes, so 50 plus 8 bytes per
    // frame must fit in 32 bits.
    if (kHeaderBytes - 8 + static_cast<std::uint64_t>(frames) * kFrameBytes > 0xFFFFFFFFu)
        throw std::runtime_error("cannot write " + path + ": more than a WAV file holds");
    const auto dataBytes = static_cast<std::uint32_t>(frames * kFrameBytes);

    // Written by hand: a file of floats is not plain PCM, so its format
    // chunk carries the extension size (0), and a fact chunk the length.
    std::vector<unsigned char> bytes;
    bytes.reserve(kHeaderBytes + dataBytes);
    putTag(bytes, "RIFF");
    putU32(bytes, static_cast<std::uint32_t>(kHeaderBytes - 8) + dataBytes);
    putTag(bytes, "WAVE");
    putTag(bytes, "fmt ");
    putU32(bytes, 18);
    putU16(bytes, 3); // IEEE float
    putU16(bytes, kChannels);
    putU32(bytes, static_cast<std::uint32_t>(sampleRate));
    putU32(bytes, static_cast<std::uint32_t>(sampleRate) * kFrameBytes);
    putU16(bytes, kFrameBytes);
    putU16(bytes, 32);
    putU16(bytes, 0);
    putTag(bytes, "fact");
    putU32(bytes, 4);
    putU32(bytes, static_cast<std::uint32_t>(frames));
    putTag(bytes, "data");
    putU32(bytes, dataBytes);
    for (std::size_t i = 0; i < frames; ++i)
        for (float sample : {left[i], right[i]})
        {
            std::uint32_t bits;
            // Copies the float's bit pattern so it is stored little-endian like every other field.
            std::memcpy(&bits, &sample, sizeof bits);
            putU32(bytes, bits);
        }

    writeWholeFile(path, bytes);
}

WavFile::Stereo WavFile::read(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
    // What a header claims is bounded before memory is taken for it.
    if (info.channels < 1 || info.frames < 0 || info.frames > (sf_count_t(1) << 31) / info.channels)
    {
        sf_close(file);
        throw std::runtime_error("cannot read " + path + ": not a sound file this host plays");
    }
    std::vector<float> interleaved(static_cast<std::size_t>(info.frames) * info.channels);
    // This may return fewer frames than the header claimed, so the loop uses this count.
    const sf_count_t frames = sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    Stereo result;
    result.sampleRate = info.samplerate;
    for (sf_count_t i = 0; i < frames; ++i)
    {
        const float* frame = &interleaved[static_cast<std::size_t>(i) * info.channels];
        result.left.push_back(frame[0]);
        // A mono sample is copied to both sides, and any channels beyond the second are ignored.
        result.right.push_back(info.channels > 1 ? frame[1] : frame[0]);
    }
    return result;
}
