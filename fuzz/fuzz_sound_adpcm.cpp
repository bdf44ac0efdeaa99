// Feeds arbitrary bytes as an ADPCM resource through TAdpcm: the first byte
// picks the output's channels and the pull size, the rest is the data. The
// decoder must refuse what it cannot decode, and never read outside the data
// or write outside the buffer it is given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/core/SndResource.h"
#include "sound/render/CSource.h"
#include "sound/render/TAdpcm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > 1 << 20)
        return 0;
    const INT Channels = (Data[0] & 1) + 1;
    const unsigned int Pull = 1 + (Data[0] >> 1) * 9;
    std::vector<uint8_t> Bytes(Data + 1, Data + Size);
    _SND_tdstToolSourceFormat F = {};
    F.pvData = Bytes.data();
    F.ulNbBytes = (DWORD)Bytes.size();
    F.ulBytesPerSecond = 48000;
    _tdstBlockResourceMem Res = {};
    Res.eType = TYPE_SAMPLE;
    CSource* Source = nullptr;
    TDecoder* Decoder = nullptr;
    _SND_tdstToolFormat Out = {};
    Out.eFormatType = SND_E_FORMAT_PCM;
    Out.uFormat.stPCM = {16, (_WORD)Channels, 48000};
    if (Create_Source(&Source, &F, nullptr) == 0 && Create_TDecoder(&Decoder, &Out, SAMPLE_ADPCM, &Res) == 0 &&
        Decoder->AddChild(Source) == 0)
    {
        // Exactly the frames asked for: a write past them is caught.
        std::vector<SWORD> Block(Pull * (unsigned int)Channels);
        int Result = C_TOOL_OK;
        for (INT i = 0; i < 4000 && Result != C_END_OF_STREAM && Result != C_TOOL_DONE && Result != C_TOOL_FAILED; i++)
        {
            _SND_tdstToolBufferSample B = {Pull, Block.data()};
            unsigned int Filled = 0;
            Result = Decoder->GetDataSample(&B, &Filled, 0);
            if (Filled > Pull)
                __builtin_trap();
            if (i == 7)
                Decoder->SetPos(0);
        }
    }
    Destroy_TDecoder(&Decoder);
    Destroy_Source(&Source);
    return 0;
}
