/*
 * Provides what the tools of the mixing graph share: format checking, the running, paused and done
 * states, and assertions that name the resource being mixed. Position, fade and data calls assert
 * here, so a tool overrides just those that apply to it. Callers pull data through GetDataByte or
 * GetDataSample and learn from IsDone when a tool has finished.
 */
#include "sound/render/CTool.h"

#include "console/Addr32.h"
#include "sound/core/SndError.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndResource.h"

#include <cstdio>
#include <cstring>

// The bit and channel fields are read through stPCM whatever the format type, so other types must
// keep theirs at the same place in the union.
bool SndIsToolFormatValid(const _SND_tdstToolFormat* pFormat)
{
    return pFormat && pFormat->eFormatType != 0 && pFormat->uFormat.stPCM.uwNbBitsPerSample == 16 &&
           (pFormat->uFormat.stPCM.uwNbChannels == 1 || pFormat->uFormat.stPCM.uwNbChannels == 2);
}

void* CTool::operator new(size_t Size) noexcept
{
    return SND_fn_pvMallocSnd((unsigned int)Size);
}

void CTool::operator delete(void* Block)
{
    SND_fn_vFreeSnd(Block);
}

CTool::CTool() : m_pResource(nullptr), m_eState(SND_E_TOOL_RUNNING), m_lNbChildren(0)
{
    std::memset(&m_stOutputFormat, 0, sizeof(m_stOutputFormat));
}

CTool::~CTool() = default;

bool CTool::IsFormatValid(const _SND_tdstToolFormat* pFormat) const
{
    return SndIsToolFormatValid(pFormat);
}

// Validation goes through the virtual IsFormatValid, so a tool that narrows it also narrows what
// can be stored here.
bool CTool::SetOutputFormat(const _SND_tdstToolFormat* pFormat)
{
    if (!IsFormatValid(pFormat))
        return false;
    m_stOutputFormat = *pFormat;
    return true;
}

void CTool::SetVolFade(int)
{
    _tool_assert("FALSE", __FILE__, __LINE__, "");
}

void CTool::SetPosByte(unsigned int)
{
    _tool_assert("FALSE", __FILE__, __LINE__, "");
}

unsigned int CTool::GetPosByte()
{
    _tool_assert("FALSE", __FILE__, __LINE__, "");
    return (unsigned int)SND_TOOL_POS_NONE;
}

void CTool::SetPos(int)
{
    _tool_assert("FALSE", __FILE__, __LINE__, "");
}

int CTool::GetPos()
{
    _tool_assert("FALSE", __FILE__, __LINE__, "");
    return SND_TOOL_POS_NONE;
}

int CTool::GetLatency()
{
    return 0;
}

bool CTool::IsDone() const
{
    return m_eState == SND_E_TOOL_DONE;
}

// A tool delivers bytes or samples; the call it does not override fails here, and the caller gets
// C_TOOL_FAILED with its fill count untouched.
int CTool::GetDataByte(_SND_tdstToolBufferByte*, unsigned int*, unsigned int)
{
    _tool_assert("FALSE", __FILE__, __LINE__, "");
    return C_TOOL_FAILED;
}

int CTool::GetDataSample(_SND_tdstToolBufferSample*, unsigned int*, unsigned int)
{
    _tool_assert("FALSE", __FILE__, __LINE__, "");
    return C_TOOL_FAILED;
}

// Returns to running from any state, done and paused included, unlike Resume.
void CTool::Reset()
{
    m_eState = SND_E_TOOL_RUNNING;
}

void CTool::Pause()
{
    // A done tool stays done: were it marked paused, a later Resume would set it running again.
    if (m_eState == SND_E_TOOL_RUNNING)
        m_eState = SND_E_TOOL_PAUSED;
}

void CTool::Resume()
{
    if (m_eState == SND_E_TOOL_PAUSED)
        m_eState = SND_E_TOOL_RUNNING;
}

void CTool::GetOutputFormat(_SND_tdstToolFormat* pFormat) const
{
    *pFormat = m_stOutputFormat;
}

// Derived from the object's address, so it stays the same for as long as the tool lives.
unsigned int CTool::CallerId() const
{
    return PtrToAddr32(this);
}

// The text depends on what is known: no resource, a resource id, or an id with a file name when
// the sample or multitrack is streamed.
void CTool::_tool_assert(const char* szExpression, const char* szFile, int lLine, const char* szMessage) const
{
    char Text[1024];
    std::memset(Text, 0, sizeof(Text));
    const _tdstBlockResourceMem* Res = m_pResource;
    if (!Res)
        std::snprintf(Text, sizeof(Text), "%s\nError occuring while mixing an undefined res.", szMessage);
    else if ((Res->eType == TYPE_SAMPLE && Res->uRes.stSample.stSource.bStream) ||
             (Res->eType == TYPE_MULTITRACK && Res->uRes.stMultiTrack.stSource.bStream))
    {
        // Each type keeps its source format in its own union member, so the type decides which one
        // may be read.
        const _SND_tdstToolSourceFormat& Source =
            Res->eType == TYPE_SAMPLE ? Res->uRes.stSample.stSource : Res->uRes.stMultiTrack.stSource;
        // The extra zeroed byte ends the string even when the file name fills all SND_SOURCE_NAME
        // characters.
        char Name[SND_SOURCE_NAME + 1] = {};
        std::memcpy(Name, Source.szFileName, SND_SOURCE_NAME);
        std::snprintf(Text, sizeof(Text), "%s\nError occuring while mixing res Id 0x%x (%s).", szMessage, Res->ulId, Name);
    }
    else
        std::snprintf(Text, sizeof(Text), "%s\nError occuring while mixing res Id 0x%x.", szMessage, Res->ulId);
    _snd_assert_message(szExpression, szFile, lLine, Text);
}
