// Feeds arbitrary bytes as an IMA ADPCM resource through TImaAdpcm: the first
// byte picks the output's channels, the pull size and whether the source
// lacks data every other read; the rest is the data. The decoder must refuse
// what it cannot decode and never write outside the buffer it is given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sound/render/TDecoder.h"
#include "sound/render/FakeTool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > 1 << 20)
        return 0;
    const INT Channels = (Data[0] & 1) + 1;
    const bool Lacking = (Data[0] & 2) != 0;
    const unsigned int Pull = 1 + (Data[0] >> 2) * 17;
    FByteSource Source(std::string(reinterpret_cast<const char*>(Data) + 1, Size - 1));
    Source.EveryOther = Lacking;
    TDecoder* Decoder = nullptr;
    _SND_tdstToolFormat Out = {};
    Out.eFormatType = SND_E_FORMAT_PCM;
    Out.uFormat.stPCM = {16, (_WORD)Channels, 48000};
    if (Create_TDecoder(&Decoder, &Out, SAMPLE_IMAADPCM, nullptr) == 0 && Decoder->AddChild(&Source) == 0)
    {
        // Exactly the frames asked for: a write past them is caught.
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
