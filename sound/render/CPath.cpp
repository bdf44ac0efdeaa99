/*
 * Gives voice paths their common defaults and picks, from a resource's type, the creator of the
 * matching one-shot path. That creator's path is later torn down through the m_pfnDestroy pointer
 * it carries. Paths that read through a source hold a current one and at most one pending one:
 * PreSetResource prepares the next part, TakeNextSource swaps it in, and DestroySources releases
 * both.
 */
#include "sound/render/CPath.h"

#include "sound/core/SndError.h"
#include "sound/core/SndMalloc.h"
#include "sound/core/SndResource.h"
#include "sound/render/CSource.h"
#include "sound/render/CTool.h"
#include "sound/render/MultiTrackPath.h"
#include "sound/render/OneShotPaths.h"

#include <cstring>

void* CPath::operator new(size_t Size) noexcept
{
    return SND_fn_pvMallocSnd((unsigned int)Size);
}

void CPath::operator delete(void* Block)
{
    SND_fn_vFreeSnd(Block);
}

CPath::CPath() : m_pResource(nullptr)
{
    std::memset(&m_stOutputFormat, 0, sizeof(m_stOutputFormat));
}

// Stricter than SndIsToolFormatValid, which takes any non-zero format type; a path takes PCM
// alone.
bool CPath::IsFormatValid(const _SND_tdstToolFormat* pFormat) const
{
    return pFormat && pFormat->eFormatType == SND_E_FORMAT_PCM && pFormat->uFormat.stPCM.uwNbBitsPerSample == 16 &&
           (pFormat->uFormat.stPCM.uwNbChannels == 1 || pFormat->uFormat.stPCM.uwNbChannels == 2);
}

// A refused format leaves the one already stored untouched.
bool CPath::SetOutputFormat(const _SND_tdstToolFormat* pFormat)
{
    if (!IsFormatValid(pFormat))
        return false;
    m_stOutputFormat = *pFormat;
    return true;
}

bool CPath::IsDone() const
{
    const CTool* Last = GetLastTool();
    if (!Last)
    {
        SND_ASSERT_MSG(Last, "FALSE");
        return false;
    }
    return Last->IsDone();
}

// Asserts here because a plain path has no tracks to address; a path with tracks has to override
// it.
void CPath::SetTrackVolume(int, int, INT, int, int)
{
    _snd_assert("FALSE", __FILE__, __LINE__);
}

void CPath::IndexedFadeTrack(int, int, INT, int, int)
{
    _snd_assert("FALSE", __FILE__, __LINE__);
}

OneShotPath::OneShotPath() : m_pfnDestroy(nullptr), m_lDolbyPL2Angle(0)
{
    std::memset(&m_stSourceFormat, 0, sizeof(m_stSourceFormat));
}

int Create_OneShotPath(OneShotPath** ppPath, _SND_tdstToolSourceFormat* pSrc, const _SND_tdstToolFormat* pOut,
                       _tdstBlockResourceMem* pRes, _SoundParam* pPar)
{
    // The test keeps a null resource from being dereferenced.
    switch (pRes ? pRes->eType : 0)
    {
    case TYPE_SILENCE:
        return Create_OneShotSILENCEPath(ppPath, pSrc, pOut, pRes, pPar);
    case TYPE_MULTITRACK:
        return Create_OneShotMULTITRACKPath(ppPath, pSrc, pOut, pRes, pPar);
    case TYPE_SAMPLE:
        return Create_OneShotSAMPLEPath(ppPath, pSrc, pOut, pRes, pPar);
    default:
        _snd_assert("FALSE", __FILE__, __LINE__);
        return -1;
    }
}

// The path goes through its own function because CPath has no virtual destructor, so a delete
// through the base would skip the derived cleanup.
void Destroy_OneShotPath(OneShotPath** ppPath)
{
    if (!ppPath || !*ppPath)
        return;
    SND_ASSERT_MSG((*ppPath)->m_pfnDestroy, "(*pPath)->m_pfnDestroy");
    if ((*ppPath)->m_pfnDestroy)
        (*ppPath)->m_pfnDestroy(ppPath);
}

// A part in the current mode is queued on the current source. With an in-memory part playing
// (bStream 0) and a streamed one next (bStream 1), a second source is created while m_pSource
// stays in use. The choice relies on m_stSourceFormat describing the current source.
bool OneShotSourcePath::PreSetResource(const _SND_tdstToolSourceFormat* pSrc, _tdstBlockResourceMem* pRes)
{
    if (!m_pSource || !pSrc)
        return false;
    if (pSrc->bStream == m_stSourceFormat.bStream)
        return m_pSource->PreSetResource(pSrc);
    // There is one pending slot, so a source still waiting is destroyed before its pointer is
    // overwritten.
    SND_ASSERT_MSG(m_pNextSource == nullptr, "m_pNextSource==NULL");
    if (m_pNextSource)
        Destroy_Source(&m_pNextSource);
    return Create_Source(&m_pNextSource, pSrc, pRes) == 0;
}

void OneShotSourcePath::TakeNextSource()
{
    // Nothing pending means the current source stays in use for the next part.
    if (!m_pNextSource)
        return;
    Destroy_Source(&m_pSource);
    m_pSource = m_pNextSource;
    // Cleared so that the same source is not held, and later destroyed, twice.
    m_pNextSource = nullptr;
}

void OneShotSourcePath::DestroySources()
{
    if (m_pSource)
        Destroy_Source(&m_pSource);
    if (m_pNextSource)
        Destroy_Source(&m_pNextSource);
}
