/*
 * Encodes float samples held in memory as sound files: mono WAV through libsndfile and stereo Ogg
 * Vorbis through libvorbis and libogg. The WAV path converts the whole buffer and writes it in one
 * call. The Vorbis path writes its headers, then feeds the encoder block by block and drains
 * finished packets into pages on disk. Failures that are detected end the process through failOn.
 */
#include "audioFiles.h"

#include <sndfile.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
constexpr float vorbisQuality = 0.5f;
constexpr int encodeBlock = 4096;

[[noreturn]] void failOn(const std::string& path, const char* why) {
    std::fprintf(stderr, "datagen: cannot write %s: %s\n", path.c_str(), why);
    std::exit(1);
}

// Without flush, a page comes out only once enough data has gathered; with it, a part-filled page
// is forced out too. The page points into the stream's own memory, so it is written before the
// next call.
void writePages(std::FILE* file, ogg_stream_state& stream, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        std::fwrite(page.header, 1, page.header_len, file);
        std::fwrite(page.body, 1, page.body_len, file);
    }
}
}  // namespace

void writeWav(const std::string& path, const Samples& samples) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // A failed open leaves no handle to ask, hence the null argument for the error text.
    if (file == nullptr) failOn(path, sf_strerror(nullptr));
    std::vector<short> pcm(samples.size());
    // Clamping first keeps the result within 16 bits: 1.0 gives 32767, 0.5 gives 16384 and -3.0
    // gives -32767.
    std::transform(samples.begin(), samples.end(), pcm.begin(),
                   [](float s) { return static_cast<short>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f)); });
    if (sf_write_short(file, pcm.data(), static_cast<sf_count_t>(pcm.size())) !=
        static_cast<sf_count_t>(pcm.size()))
        failOn(path, sf_strerror(file));
    sf_close(file);
}

void writeOggVorbis(const std::string& path, const StereoLoop& loop, int serialNumber) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) failOn(path, "cannot open");

    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 2, sampleRate, vorbisQuality) != 0) failOn(path, "encoder set-up");
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ARTIST", "Quarvex");
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serialNumber);

    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    // Flushing here makes the audio start on a fresh page, as the Vorbis format requires.
    writePages(file, stream, true);

    // The left channel sets the length, so the right one must be at least as long.
    const size_t total = loop.left.size();
    size_t done = 0;
    bool finished = false;
    while (!finished) {
        // 10000 samples go in as 4096, 4096 and 1808, then a count of 0 marks the end.
        const size_t count = std::min<size_t>(encodeBlock, total - done);
        if (count == 0) {
            vorbis_analysis_wrote(&dsp, 0);  // end of stream
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            std::copy_n(loop.left.begin() + done, count, buffer[0]);
            std::copy_n(loop.right.begin() + done, count, buffer[1]);
            vorbis_analysis_wrote(&dsp, static_cast<int>(count));
            done += count;
        }
        // This also runs after the end marker, which releases the last blocks, so finished is set
        // only afterwards.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                writePages(file, stream, false);
            }
        }
        if (count == 0) finished = true;
    }
    writePages(file, stream, true);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    // Closing writes out buffered data, so a full disk may show up only here.
    if (std::fclose(file) != 0) failOn(path, "cannot close");
}
