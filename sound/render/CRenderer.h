// The renderer at the root of the mixing graph: it pulls its one child and
// sends the mix to the output. Also what the graph asks about hardware voices
// and the conversion of resources from their bank form.
#pragma once

#include <cstddef>

#include "sound/render/SndToolFormat.h"

class CTool;
struct _tdstBlockResourceMem;
struct _tdstBlockResourceDisk;
struct _RollOffParam;
struct _MicroParam;
struct _tdstSoundMemoryAllocator;

// A table entry of hardware voice modules: the voices one module offers.
struct _tdstHwModuleInfo
{
    unsigned int ulNbVoices;
};

class CRenderer
{
public:
    static void* operator new(size_t Size) noexcept;
    static void operator delete(void* Block);

    CRenderer();

    virtual int AddChild(CTool* pChild) = 0;
    virtual bool ChangeChild(CTool* pChild, int lIndex) = 0;
    virtual bool RemoveChild(int lIndex) = 0;
    virtual bool IsInputFormatValid(const _SND_tdstToolFormat* pFormat) const = 0;
    virtual bool SetAudioModeHW(INT eMode);
    virtual bool bIsAudioModeHWSupported(INT eMode);
    virtual INT GetAudioModeForTool();
    virtual void GetHwModuleInfo(_tdstHwModuleInfo** ppInfo, unsigned int* pulCount) = 0;
    virtual int GetLatency();
    virtual int GetMaxLatency();
    virtual int GetRendererRate() = 0;
    virtual unsigned int GetMaxAudibleVoices() = 0;
    virtual void SetMaxAudibleVoices(unsigned int ulCount);
    virtual void Synchro() = 0;
    virtual void SetDefaultRollOff(_RollOffParam* pRollOff) = 0;
    virtual void SetDopplerFactor(int rFactor) = 0;
    virtual void CreateMicro(_MicroParam* pParam) = 0;
    virtual void SetMicroParam(_MicroParam* pParam) = 0;
    virtual void DestroyMicro() = 0;
    virtual INT PostInitEngineConf() = 0;
    virtual void PostDesInitEngineConf() = 0;
    virtual void SetEffect(int lEffect) = 0;
    virtual INT InitSoundMemoryAllocator(_tdstSoundMemoryAllocator* pAllocator) = 0;
    virtual UBOOL LoadResScript(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem) = 0;
    virtual UBOOL LoadResBinary(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pBase, char* pName) = 0;
    virtual void ConvertRes(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, void* pBase) = 0;
    virtual void UnLoadRes(_tdstBlockResourceMem* pMem, int lFlags) = 0;
    virtual INT ASyncLoadResBinary(_tdstBlockResourceDisk* pDisk, _tdstBlockResourceMem* pMem, char* pBase,
                                   char* pName) = 0;
    virtual INT TestASyncLoadResBinary(unsigned int ulHandle) = 0;
    virtual bool SetOutputFormat(const _SND_tdstToolFormat* pFormat);

    bool IsFormatValid(const _SND_tdstToolFormat* pFormat) const;
    void GetOutputFormat(_SND_tdstToolFormat* pFormat) const;

    _SND_tdstToolFormat m_stOutputFormat;

protected:
    // Destroyed through its own destroy function, never through a base pointer.
    ~CRenderer() = default;
};
