// Feeds arbitrary bytes as an IMA ADPCM resource through TImaAdpcm (see
// DecoderFuzz.h for how the input is read).
#include "fuzz/DecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    FuzzDecoder(Data, Size, SAMPLE_IMAADPCM, 48000, 17, 0);
    return 0;
}
