// The tool base of the mixing graph. Every voice is a chain of tools pulled
// from the root: a tool asked for samples (or bytes) asks its children for
// what it needs. Tools live in the sound heap.
#pragma once

#include <cstddef>

#include "sound/render/SndToolFormat.h"

struct _tdstBlockResourceMem;

class CTool
{
public:
    // From the sound heap; null (no construction) when it is exhausted.
    static void* operator new(size_t Size) noexcept;
    static void operator delete(void* Block);

    CTool();
    virtual ~CTool();

    // Each tool: the child's index, or -1 when refused.
    virtual int AddChild(CTool* pChild) = 0;
    virtual bool ChangeChild(CTool* pChild, int lIndex) = 0;
    virtual bool RemoveChild(int lIndex) = 0;
    virtual bool IsInputFormatValid(const _SND_tdstToolFormat* pFormat) const = 0;
    // Given, of a kind, 16 bits, 1 or 2 channels (any rate).
    virtual bool IsFormatValid(const _SND_tdstToolFormat* pFormat) const;
    virtual bool SetOutputFormat(const _SND_tdstToolFormat* pFormat);
    virtual void SetVolFade(int lVolume);
    virtual void SetPosByte(unsigned int ulPos);
    virtual unsigned int GetPosByte();
    virtual void SetPos(int rPosSeconds);
    virtual int GetPos();
    virtual int GetLatency();
    virtual bool IsDone() const;
    virtual int GetDataByte(_SND_tdstToolBufferByte* pBuffer, unsigned int* pulNbBytesFilled, unsigned int ulCaller);
    virtual int GetDataSample(_SND_tdstToolBufferSample* pBuffer, unsigned int* pulNbSamplesFilled,
                              unsigned int ulCaller);
    virtual void Reset();

    // Paused only from running, running again only from paused.
    void Pause();
    void Resume();
    void GetOutputFormat(_SND_tdstToolFormat* pFormat) const;
    // An assertion naming the resource being mixed.
    void _tool_assert(const char* szExpression, const char* szFile, int lLine, const char* szMessage) const;

    // The caller identity a tool passes with its pulls.
    unsigned int CallerId() const;

    _tdstBlockResourceMem* m_pResource;
    BYTE m_eState;
    INT m_lNbChildren;
    _SND_tdstToolFormat m_stOutputFormat;
};

#define TOOL_ASSERT(Expr, Message) ((Expr) ? (void)0 : _tool_assert(#Expr, __FILE__, __LINE__, Message))

// Whether a format is one the tools can carry (the CTool test).
bool SndIsToolFormatValid(const _SND_tdstToolFormat* pFormat);
