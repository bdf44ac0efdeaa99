// Feeds arbitrary bytes as an Ogg Vorbis resource through TOggVorbis: the
// first byte picks the output's channels, the pull size and whether the
// source lacks data every other read; the rest is the stream. The decoder
// must refuse what it cannot decode, never write outside the buffer it is
// given, and give every library state back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sound/render/FakeTool.h"
#include "sound/render/TDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > 1 << 20)
        return 0;
    const INT Channels = (Data[0] & 1) + 1;
    const unsigned int Pull = 1 + (Data[0] >> 2) * 37;
    FByteSource Source(std::string(reinterpret_cast<const char*>(Data) + 1, Size - 1));
    Source.EveryOther = (Data[0] & 2) != 0;
    Source.ImminentBytes = 1000;
    TDecoder* Decoder = nullptr;
    _SND_tdstToolFormat Out = {};
    Out.eFormatType = SND_E_FORMAT_PCM;
    Out.uFormat.stPCM = {16, (_WORD)Channels, 44100};
    if (Create_TDecoder(&Decoder, &Out, SAMPLE_OGG, nullptr) == 0 && Decoder->AddChild(&Source) == 0)
    {
        std::vector<SWORD> Block(Pull * (unsigned int)Channels);
        int Result = C_TOOL_OK;
        for (INT i = 0; i < 20000 && Result != C_END_OF_STREAM && Result != C_TOOL_DONE && Result != C_TOOL_FAILED;
             i++)
        {
            _SND_tdstToolBufferSample B = {Pull, Block.data()};
            unsigned int Filled = 0;
            Result = Decoder->GetDataSample(&B, &Filled, 0);
            if (Filled > Pull)
                __builtin_trap();
        }
        Decoder->RemoveChild(0);
    }
    Destroy_TDecoder(&Decoder);
    return 0;
}
