// One decoder fuzz run: the first byte of the input picks the output's
// channels, the pull size (in steps of PullStep frames) and whether the
// source lacks data every other read; the rest is the resource. The decoder
// must refuse what it cannot decode and never write outside the exact frames
// it is asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sound/render/FakeTool.h"
#include "sound/render/TDecoder.h"

inline void FuzzDecoder(const uint8_t* Data, size_t Size, int SampleType, DWORD Rate, unsigned int PullStep,
                        size_t ImminentBytes)
{
    if (Size < 1 || Size > 1 << 20)
        return;
    const INT Channels = (Data[0] & 1) + 1;
    const unsigned int Pull = 1 + (Data[0] >> 2) * PullStep;
    FByteSource Source(std::string(reinterpret_cast<const char*>(Data) + 1, Size - 1));
    Source.EveryOther = (Data[0] & 2) != 0;
    Source.ImminentBytes = ImminentBytes;
    TDecoder* Decoder = nullptr;
    _SND_tdstToolFormat Out = {};
    Out.eFormatType = SND_E_FORMAT_PCM;
    Out.uFormat.stPCM = {16, (_WORD)Channels, Rate};
    if (Create_TDecoder(&Decoder, &Out, SampleType, nullptr) == 0 && Decoder->AddChild(&Source) == 0)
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
}
