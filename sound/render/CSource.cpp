/*
 * Chooses between streamed and in-memory sources, destroys either kind through the function
 * pointer it carries, and starts and stops the modules behind them. Sources end the graph, so the
 * child operations all refuse.
 */
#include "sound/render/CSource.h"

#include "sound/core/SndDirectory.h"
#include "sound/core/SndError.h"
#include "sound/render/SMemory.h"
#include "sound/render/SStream.h"

CSource::CSource() : m_pfnDestroy(nullptr) {}

int CSource::AddChild(CTool*)
{
    return -1;
}

bool CSource::ChangeChild(CTool*, int)
{
    return false;
}

bool CSource::RemoveChild(int)
{
    return false;
}

int Create_Source(CSource** ppSource, const _SND_tdstToolSourceFormat* pFormat, _tdstBlockResourceMem* pRes)
{
    // A null format also takes the in-memory route, so SMemory's creator is the one that has to
    // deal with it.
    if (pFormat && pFormat->bStream)
        return Create_SStream(ppSource, pFormat, pRes);
    return Create_SMemory(ppSource, pFormat, pRes);
}

void Destroy_Source(CSource** ppSource)
{
    if (!ppSource || !*ppSource)
        return;
    // Without a destroy function the source is left as it is and the caller's pointer is not
    // cleared.
    if (!(*ppSource)->m_pfnDestroy)
    {
        _snd_assert("(*pSource)->m_pfnDestroy", __FILE__, __LINE__);
        return;
    }
    (*ppSource)->m_pfnDestroy(ppSource);
}

UBOOL SND_fn_bInitSourceMemoryModule()
{
    return 1;
}

void SND_fn_vDesInitSourceMemoryModule() {}

UBOOL SND_fn_bInitSourceModule()
{
    // The streaming module is started only once the memory module has succeeded.
    return SND_fn_bInitSourceMemoryModule() && SND_fn_bInitSourceStreamingModule();
}

void SND_fn_vDesInitSourceModule()
{
    SND_fn_vDesInitSourceMemoryModule();
    SND_fn_vDesInitSourceStreamingModule();
}
