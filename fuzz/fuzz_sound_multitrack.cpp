// Feeds arbitrary bytes as a multitrack container through the splitter and
// one decoder per track: byte 0 picks the track count (2 to 8) and whether
// the source lacks data every other read, byte 1 the decoders' kinds (two
// bits a track), byte 2 the pull size; the rest is the container. Tracks are
// pulled in turn until every one ended or failed; nothing may be read or
// written outside its buffer, and a file whose sizes lie must end the tool.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sound/render/FakeTool.h"
#include "sound/render/TDecoder.h"
#include "sound/render/TMultiTrack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 3 || Size > 1 << 20)
        return 0;
    const unsigned int Tracks = 2 + Data[0] % 7;
    const unsigned int Pull = 1 + Data[2] * 5;
    FByteSource Source(std::string(reinterpret_cast<const char*>(Data) + 3, Size - 3));
    Source.EveryOther = (Data[0] & 0x80) != 0;
    TMultiTrack* Splitter = nullptr;
    if (Create_TMultiTrack(&Splitter, Tracks) != 0 || Splitter->AddChild(&Source) != 0)
        __builtin_trap();
    Splitter->SetMaxRequestedDataSize(1100);
    std::vector<TDecoder*> Decoders(Tracks, nullptr);
    static const INT Kinds[4] = {SAMPLE_PCM, SAMPLE_ADPCM, SAMPLE_IMAADPCM, SAMPLE_OGG};
    bool Made = true;
    for (unsigned int t = 0; t < Tracks && Made; t++)
    {
        _SND_tdstToolFormat Out = {};
        Out.eFormatType = SND_E_FORMAT_PCM;
        Out.uFormat.stPCM = {16, 1, 48000};
        const INT Kind = Kinds[(Data[1] >> (2 * (t % 4))) & 3];
        Made = Create_TDecoder(&Decoders[t], &Out, Kind, nullptr) == 0 && Decoders[t]->AddChild(Splitter) == 0 &&
               Splitter->Associate(Decoders[t]->CallerId(), t);
    }
    if (Made)
    {
        std::vector<SWORD> Block(Pull);
        std::vector<bool> Ended(Tracks, false);
        unsigned int Left = Tracks;
        for (INT Round = 0; Round < 5000 && Left > 0; Round++)
            for (unsigned int t = 0; t < Tracks; t++)
            {
                if (Ended[t])
                    continue;
                _SND_tdstToolBufferSample B = {Pull, Block.data()};
                unsigned int Filled = 0;
                const int Result = Decoders[t]->GetDataSample(&B, &Filled, 0);
                if (Filled > Pull)
                    __builtin_trap();
                if (Result == C_END_OF_STREAM || Result == C_TOOL_DONE || Result == C_TOOL_FAILED)
                {
                    Ended[t] = true;
                    Left--;
                }
            }
    }
    for (TDecoder*& Decoder : Decoders)
        if (Decoder)
        {
            Decoder->RemoveChild(0);
            Destroy_TDecoder(&Decoder);
        }
    Splitter->RemoveChild(0);
    Destroy_TMultiTrack(&Splitter);
    return 0;
}
