// A tool that delivers a chosen number of frames of one sample value with a
// chosen result, for the tests of the tools above it.
#pragma once

#include "sound/render/CTool.h"

inline _SND_tdstToolFormat PcmFormat(INT Channels, DWORD Rate = 48000, BYTE Kind = SND_E_FORMAT_PCM)
{
    _SND_tdstToolFormat F = {};
    F.eFormatType = Kind;
    F.uFormat.stPCM = {16, (_WORD)Channels, Rate};
    return F;
}

class FFakeTool : public CTool
{
public:
    SWORD Value = 0;
    INT Frames = -1; // frames delivered per pull, -1 for all asked
    int Result = C_TOOL_OK;
    INT Pulls = 0;

    explicit FFakeTool(INT Channels, SWORD InValue = 0, int InResult = C_TOOL_OK, INT InFrames = -1)
        : Value(InValue), Frames(InFrames), Result(InResult)
    {
        const _SND_tdstToolFormat F = PcmFormat(Channels);
        SetOutputFormat(&F);
    }
    int AddChild(CTool*) override { return -1; }
    bool ChangeChild(CTool*, int) override { return false; }
    bool RemoveChild(int) override { return false; }
    bool IsInputFormatValid(const _SND_tdstToolFormat*) const override { return false; }
    int GetDataSample(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulFilled, unsigned int) override
    {
        Pulls++;
        const DWORD n = Frames < 0 || (DWORD)Frames > pBuffer->ulNbSamples ? pBuffer->ulNbSamples : (DWORD)Frames;
        const INT Channels = m_stOutputFormat.uFormat.stPCM.uwNbChannels;
        for (DWORD i = 0; i < n * (DWORD)Channels; i++)
            pBuffer->pData[i] = Value;
        *pulFilled = n;
        return Result;
    }
};
