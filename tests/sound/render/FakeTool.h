// A tool that delivers a chosen number of frames of one sample value with a
// chosen result, for the tests of the tools above it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "sound/render/CRenderer.h"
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

// A tool that delivers given interleaved frames at a given rate, in order,
// ending with C_END_OF_STREAM (then C_TOOL_DONE).
class FSequenceTool : public CTool
{
public:
    std::vector<SWORD> Samples;
    size_t Next = 0; // frames delivered
    INT Pulls = 0;
    INT MaxFrames = -1; // frames per pull, -1 for all asked
    int Incomplete = C_TOOL_OK; // the result of a pull cut by MaxFrames

    FSequenceTool(INT Channels, DWORD Rate, std::vector<SWORD> InSamples) : Samples(std::move(InSamples))
    {
        const _SND_tdstToolFormat F = PcmFormat(Channels, Rate);
        SetOutputFormat(&F);
    }
    int AddChild(CTool*) override { return -1; }
    bool ChangeChild(CTool*, int) override { return false; }
    bool RemoveChild(int) override { return false; }
    bool IsInputFormatValid(const _SND_tdstToolFormat*) const override { return false; }
    int GetDataSample(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulFilled, unsigned int) override
    {
        Pulls++;
        *pulFilled = 0;
        if (m_eState == SND_E_TOOL_DONE)
            return C_TOOL_DONE;
        const size_t Channels = m_stOutputFormat.uFormat.stPCM.uwNbChannels;
        const size_t Left = Samples.size() / Channels - Next;
        size_t n = pBuffer->ulNbSamples < Left ? pBuffer->ulNbSamples : Left;
        const bool Cut = MaxFrames >= 0 && n > (size_t)MaxFrames;
        if (Cut)
            n = (size_t)MaxFrames;
        std::copy(Samples.begin() + (long)(Next * Channels), Samples.begin() + (long)((Next + n) * Channels),
                  pBuffer->pData);
        Next += n;
        *pulFilled = (unsigned int)n;
        if (Cut)
            return Incomplete;
        if (Next * Channels == Samples.size())
        {
            m_eState = SND_E_TOOL_DONE;
            return C_END_OF_STREAM;
        }
        return C_TOOL_OK;
    }
};

// A byte source over a copy of Bytes: whole reads (the last one short, with
// C_END_OF_STREAM); the pulls whose numbers (from 1) are in Lacks answer
// BUFFER_INCOMPLETE with nothing instead.
class FByteSource : public CTool
{
public:
    std::string Bytes;
    size_t Pos = 0;
    INT Pulls = 0;
    std::vector<INT> Lacks;
    bool EveryOther = false; // every second pull lacks data
    size_t ImminentBytes = 0; // the first read leaving this many or fewer says the end is near
    bool ImminentSent = false;

    explicit FByteSource(std::string InBytes) : Bytes(std::move(InBytes))
    {
        m_stOutputFormat.eFormatType = SND_E_FORMAT_BYTES;
    }
    int AddChild(CTool*) override { return -1; }
    bool ChangeChild(CTool*, int) override { return false; }
    bool RemoveChild(int) override { return false; }
    bool IsInputFormatValid(const _SND_tdstToolFormat*) const override { return false; }
    void SetPosByte(unsigned int ulPos) override { Pos = ulPos; m_eState = SND_E_TOOL_RUNNING; }
    unsigned int GetPosByte() override { return (unsigned int)Pos; }
    int GetDataByte(_SND_tdstToolBufferByte* pBuffer, unsigned int* pulFilled, unsigned int) override
    {
        *pulFilled = 0;
        Pulls++;
        if ((EveryOther && Pulls % 2 == 0) || std::find(Lacks.begin(), Lacks.end(), Pulls) != Lacks.end())
            return BUFFER_INCOMPLETE;
        if (m_eState == SND_E_TOOL_DONE)
            return C_TOOL_DONE;
        const size_t n = std::min<size_t>(pBuffer->ulNbBytes, Bytes.size() - Pos);
        std::copy(Bytes.begin() + (long)Pos, Bytes.begin() + (long)(Pos + n), static_cast<char*>(pBuffer->pData));
        Pos += n;
        *pulFilled = (unsigned int)n;
        if (Pos == Bytes.size())
        {
            m_eState = SND_E_TOOL_DONE;
            return C_END_OF_STREAM;
        }
        if (ImminentBytes && !ImminentSent && Bytes.size() - Pos <= ImminentBytes)
        {
            ImminentSent = true;
            return C_IMMINENT_END_OF_STREAM;
        }
        return C_TOOL_OK;
    }
};

// A renderer that only answers its latency and render period, for the tools
// that read them through the sound manager (installed as its renderer).
class FLatencyRenderer final : public CRenderer
{
public:
    explicit FLatencyRenderer(int InLatency, int InRate = 0) : Latency(InLatency), Rate(InRate) {}
    ~FLatencyRenderer() = default;
    int AddChild(CTool*) override { return -1; }
    bool ChangeChild(CTool*, int) override { return false; }
    bool RemoveChild(int) override { return false; }
    bool IsInputFormatValid(const _SND_tdstToolFormat*) const override { return true; }
    void GetHwModuleInfo(_tdstHwModuleInfo**, unsigned int* pulCount) override { *pulCount = 0; }
    int GetLatency() override { return Latency; }
    int GetRendererRate() override { return Rate; }
    unsigned int GetMaxAudibleVoices() override { return 0; }
    void Synchro() override {}
    void SetDefaultRollOff(_RollOffParam*) override {}
    void SetDopplerFactor(int) override {}
    void CreateMicro(_MicroParam*) override {}
    void SetMicroParam(_MicroParam*) override {}
    void DestroyMicro() override {}
    INT PostInitEngineConf() override { return 1; }
    void PostDesInitEngineConf() override {}
    void SetEffect(int) override {}
    INT InitSoundMemoryAllocator(_tdstSoundMemoryAllocator*) override { return 0; }
    UBOOL LoadResScript(_tdstBlockResourceDisk*, _tdstBlockResourceMem*) override { return 0; }
    UBOOL LoadResBinary(_tdstBlockResourceDisk*, _tdstBlockResourceMem*, char*, char*) override { return 0; }
    void ConvertRes(_tdstBlockResourceDisk*, _tdstBlockResourceMem*, void*) override {}
    void UnLoadRes(_tdstBlockResourceMem*, int) override {}
    INT ASyncLoadResBinary(_tdstBlockResourceDisk*, _tdstBlockResourceMem*, char*, char*) override { return -1; }
    INT TestASyncLoadResBinary(unsigned int) override { return 0; }

    int Latency;
    int Rate;
};
