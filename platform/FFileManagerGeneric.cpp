/*
 * Builds size, copy and move out of the virtual CreateFileReader, CreateFileWriter and Delete, so
 * a derived manager gets them by supplying those. Copy pumps pieces from a reader to a writer and
 * removes a destination it could not finish. Move is Copy followed by Delete, so a failed copy
 * leaves the source in place.
 */
#include "platform/FFileManagerGeneric.h"

#include "core/FOutputDevice.h"
#include "core/XnArchive.h"

namespace
{
enum { COPY_PIECE = 4096 };

char FoldPathChar(char C)
{
    if (C >= 'a' && C <= 'z')
        return (char)(C - 'a' + 'A');
    return C == '\\' ? '/' : C;
}

// Whether two names are one file to every manager: letter case, "\" against
// "/" and leading separators make no difference.
bool SameFile(const char* A, const char* B)
{
    while (*A == '\\' || *A == '/')
        A++;
    while (*B == '\\' || *B == '/')
        B++;
    // Stops at the first difference or at the end of A; the comparison below then holds only if
    // both names ended together. "/Maps\a.vqm" and "maps/A.VQM" are one file.
    for (; *A && FoldPathChar(*A) == FoldPathChar(*B); A++, B++)
    {
    }
    return FoldPathChar(*A) == FoldPathChar(*B);
}
} // namespace

INT FFileManagerGeneric::FileSize(const char* Filename)
{
    FArchive* Reader = CreateFileReader(Filename, 0, GNull);
    if (!Reader)
        return -1;
    const INT Size = Reader->TotalSize();
    delete Reader;
    return Size;
}

INT FFileManagerGeneric::Copy(const char* Dest, const char* Src, INT ReplaceExisting, INT EvenIfReadOnly, INT,
                              void (*Progress)(FLOAT Fraction))
{
    if (Progress)
        Progress(0.0f);
    // Writing a file over itself would empty it before it is read.
    FArchive* Reader = Dest && Src && !SameFile(Dest, Src) ? CreateFileReader(Src, 0, GNull) : nullptr;
    if (!Reader)
    {
        if (Progress)
            Progress(1.0f);
        return 0;
    }
    INT Result = 0;
    const DWORD Flags = (ReplaceExisting ? 0 : FILEWRITE_NoReplaceExisting) | (EvenIfReadOnly ? FILEWRITE_EvenIfReadOnly : 0);
    if (FArchive* Writer = CreateFileWriter(Dest, Flags, GNull))
    {
        const INT Size = Reader->TotalSize();
        BYTE Piece[COPY_PIECE];
        for (INT Done = 0; Done < Size && !Reader->ErrorFlag && !Writer->ErrorFlag;)
        {
            const INT Count = Size - Done < COPY_PIECE ? Size - Done : COPY_PIECE;
            Reader->Serialize(Piece, Count);
            // Leaves before the write, so a piece that failed to read never reaches the
            // destination.
            if (Reader->ErrorFlag)
                break;
            Writer->Serialize(Piece, Count);
            // Done does not yet include this piece: a file of 10000 bytes reports 0, 0.4096 and
            // 0.8192 here, and the 1 comes at the end.
            if (Progress)
                Progress((FLOAT)Done / (FLOAT)Size);
            Done += Count;
        }
        // A copy cut short by a read error is not a copy either.
        const UBOOL Closed = Writer->Close() && !Reader->ErrorFlag;
        // The writer goes before Delete, so the file is no longer held open when it is removed.
        delete Writer;
        if (!Closed)
            Delete(Dest, 0, 0);
        else
            Result = Reader->Close();
    }
    delete Reader;
    if (Progress)
        Progress(1.0f);
    return Result;
}

INT FFileManagerGeneric::Move(const char* Dest, const char* Src, INT ReplaceExisting, INT EvenIfReadOnly,
                              INT Attributes)
{
    if (!Copy(Dest, Src, ReplaceExisting, EvenIfReadOnly, Attributes, nullptr))
        return 0;
    Delete(Src, 1, 1);
    return 1;
}
