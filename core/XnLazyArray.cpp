#include "core/XnLazyArray.h"

INT GLazyLoad = 0;
INT GUglyHackFlags = 0;
UBOOL GIsGarbageCollecting = 0;
UBOOL GIsPurgingFNames = 0;

namespace LazyArrayDetail
{
UBOOL ReadSkipOffset(FArchive& Ar, INT& SkipPos)
{
    Ar << SkipPos;
    if (Ar.ErrorFlag)
        return 0;
    // The data lies between here and the skip offset; an offset outside that
    // would send the next read somewhere the file never meant.
    const INT Pos = Ar.Tell();
    const INT Size = Ar.TotalSize();
    if ((Pos != -1 && SkipPos < Pos) || (Size != -1 && SkipPos > Size) || SkipPos < 0)
    {
        Ar.SetCriticalError();
        return 0;
    }
    return 1;
}

INT BeginSkipOffset(FArchive& Ar)
{
    const INT PlaceholderPos = Ar.Tell();
    INT Placeholder = 0;
    Ar << Placeholder;
    return PlaceholderPos;
}

void EndSkipOffset(FArchive& Ar, INT PlaceholderPos)
{
    INT EndPos = Ar.Tell();
    Ar.Seek(PlaceholderPos);
    Ar << EndPos;
    Ar.Seek(EndPos);
}
} // namespace LazyArrayDetail
