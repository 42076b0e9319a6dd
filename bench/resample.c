/* bench_resample IN.wav OUT.raw RATE: libsamplerate's own conversion of a
 * sound read by libsndfile, the channels averaged, to RATE Hz with its best
 * converter in one call, written as 8-bit unsigned samples: the limit
 * wav2voc's conversion is measured against. */
#include <math.h>
#include <samplerate.h>
#include <sndfile.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    SF_INFO info = {0};
    SNDFILE* in = sf_open(argv[1], SFM_READ, &info);
    if (!in) return 1;
    const long frames = (long)info.frames;
    float* all = malloc(sizeof(float) * (size_t)frames * (size_t)info.channels);
    float* mono = malloc(sizeof(float) * (size_t)frames);
    if (!all || !mono || sf_readf_float(in, all, frames) != frames) return 1;
    sf_close(in);
    for (long f = 0; f < frames; ++f) {
        double sum = 0;
        for (int c = 0; c < info.channels; ++c) sum += all[f * info.channels + c];
        mono[f] = (float)(sum / info.channels);
    }
    const double ratio = atof(argv[3]) / info.samplerate;
    const long out_frames = (long)(frames * ratio) + 16;
    float* out = malloc(sizeof(float) * (size_t)out_frames);
    unsigned char* bytes = malloc((size_t)out_frames);
    SRC_DATA d = {0};
    d.data_in = mono;
    d.input_frames = frames;
    d.data_out = out;
    d.output_frames = out_frames;
    d.src_ratio = ratio;
    if (!out || !bytes || src_simple(&d, SRC_SINC_BEST_QUALITY, 1) != 0) return 1;
    for (long i = 0; i < d.output_frames_gen; ++i) {
        double q = nearbyint(out[i] * 128.0) + 128.0;
        bytes[i] = (unsigned char)(q < 0 ? 0 : q > 255 ? 255 : q);
    }
    FILE* f = fopen(argv[2], "wb");
    if (!f || fwrite(bytes, 1, (size_t)d.output_frames_gen, f) != (size_t)d.output_frames_gen ||
        fclose(f) != 0)
        return 1;
    free(all), free(mono), free(out), free(bytes);
    return 0;
}
