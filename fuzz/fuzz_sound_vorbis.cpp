// Feeds arbitrary bytes as an Ogg Vorbis resource through TOggVorbis (see
// DecoderFuzz.h for how the input is read); the decoder must also give every
// library state back.
#include "fuzz/DecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    FuzzDecoder(Data, Size, SAMPLE_OGG, 44100, 37, 1000);
    return 0;
}
