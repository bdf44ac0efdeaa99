// Garbage collection: reachability is found by serialising from the root
// set, the objects carrying a keep flag and the engine's extra roots; what
// stays unreached is destroyed and deleted, and unreached names are purged.
#pragma once

#include "core/XnProp.h"

// Always added to the caller's keep flags: an object carrying it survives
// every collection.
enum { OF_KeepAlways = 0x00000800 };

// Neither loads nor saves: passing a reference through it marks the object
// reached and, the first time, has the object serialise its own references
// through the same archive. The objects waiting to serialise are held on an
// explicit work list (not the host stack), so a long chain of first-time
// references cannot overflow it; Drain runs them. The class is final and its
// operators inline, so object serialisation, which calls it by its own type
// (FArchive::TagUsed), reaches them without a virtual call.
class FArchiveTagUsed final : public FArchive
{
public:
    FArchiveTagUsed() { TagUsed = 1; }
    // It never loads, saves or records a transaction (the base's flags stay
    // clear): as constants, bodies that run for this archive by its own type
    // drop those branches.
    static constexpr UBOOL IsLoading() { return 0; }
    static constexpr UBOOL IsSaving() { return 0; }
    static constexpr UBOOL Transacting = 0;
    FArchive& operator<<(FName& Name) override
    {
        const INT Index = Name.GetIndex();
        // A tracked name is tagged in the dense list, which stays cached
        // where the entries do not; the report sees the entry as GetEntry
        // would show it.
        if ((DWORD)Index < (DWORD)NameUnreached.Num())
        {
            NameUnreached.GetTypedData()[Index] = ENameTag::Tagged;
            if (GIsRunning && !GIsLoading)
                FName::ReportName(FName::Names(Index));
        }
        else if (FNameEntry* Entry = FName::GetEntry(Index))
            Entry->Flags &= ~NAMEF_Unreachable;
        return *this;
    }
    // For a collection, between marking and the purge: from TrackNames on,
    // the names present take their "reached" mark in a dense list of one
    // byte a name (every one unreached), and the entries' unreachable bits
    // are stale until ReachNames clears those of the names tagged since.
    // Nothing but the name tag may use those bits in between.
    void TrackNames();
    void ReachNames();
    FArchive& operator<<(UObject*& Object) override
    {
        Tag(*this, Object);
        return *this;
    }
    // The tag, through List: this archive, or the drain's FDrainList, which
    // pushes and counts in locals.
    template <class TList>
    [[gnu::always_inline]] static void Tag(TList& List, UObject*& Object)
    {
        if (!Object)
            return;
        const DWORD Flags = Object->GetFlags();
        // Mostly neither: an object reached before.
        if (!(Flags & (OF_EliminateReferences | OF_Unreachable)))
            return;
        if (Flags & OF_EliminateReferences)
        {
            Object = nullptr;
            return;
        }
        // Unreachable until now.
        Object->ClearFlags(OF_Unreachable | OF_SerializeRouted);
        // Its own references are followed later, from the work list.
        if (Flags & OF_TagGarbage)
        {
            List.Reached++;
            // Its own references are read soon: the first bytes past
            // UObject's members, where a class's properties begin, are
            // fetched with the flags' line.
            __builtin_prefetch((char*)Object + sizeof(UObject));
            List.Push(Object);
        }
    }
    // Runs a call that may use or push to the work list.
    template <class TCall>
    [[gnu::always_inline]] void OutOfLine(TCall&& Call)
    {
        Call(*this);
    }
    [[gnu::always_inline]] void Push(UObject* Object)
    {
        if (Top == End)
            Grow();
        *Top++ = Object;
    }
    // Nothing is loaded and nothing counted.
    void Preload(UObject*) override {}
    void CountBytes(DWORD, DWORD) override {}
    // What SerializeBin does with this archive: tags the references and
    // names the struct's data holds. Once the struct is linked, only the
    // properties on its steps: the archive does nothing with any other
    // value (nor does it load, so no read limit applies).
    [[gnu::always_inline]] void TagValues(UStruct* Struct, BYTE* Data) { TagValuesThrough(*this, Struct, Data); }
    template <class TList>
    static void TagValuesThrough(TList& List, UStruct* Struct, BYTE* Data);
    // Serialises every object waiting on the work list, and those they reach.
    void Drain();

    // The object serialising through the archive while Drain runs; null
    // outside it.
    UObject* Context = nullptr;
    // How many objects marked by this collection (OF_TagGarbage) it has
    // marked reached. Wider than the flags, so their stores cannot alias it.
    SQWORD Reached = 0;

    class FDrainList;

private:
    // Makes room for one more on the work list.
    void Grow();
    // The work list's storage; its objects run from Bottom up to Top, and
    // End is the end of its room. As pointers, a push or a pop is a compare
    // and a move, and no flag store (DWORD) can alias them as it can the
    // array's count.
    TArray<UObject*> Pending;
    UObject** Bottom = nullptr;
    UObject** Top = nullptr;
    UObject** End = nullptr;
    // By name index, while tracked. An enumeration, not a char type, whose
    // stores the compiler must assume reach anything (the work list too).
    enum class ENameTag : BYTE { Tagged = 0, Untagged = 1 };
    TArray<ENameTag> NameUnreached;
};

// While Drain runs, the objects serialising tag through this in place of
// the archive: it holds the work list's top, end and the reached count in
// locals of the drain loop (they stay in registers from a pop to the pushes
// of the object's references), and puts them back in the archive around
// every call that may use or push to the list.
class FArchiveTagUsed::FDrainList
{
public:
    explicit FDrainList(FArchiveTagUsed& InAr) : Ar(InAr) { Reload(); }
    static constexpr UBOOL IsLoading() { return 0; }
    static constexpr UBOOL IsSaving() { return 0; }
    static constexpr UBOOL Transacting = 0;
    void Preload(UObject*) {}
    FDrainList& operator<<(UObject*& Object)
    {
        Tag(*this, Object);
        return *this;
    }
    // The name tag does not touch the work list.
    FDrainList& operator<<(FName& Name)
    {
        Ar.FArchiveTagUsed::operator<<(Name);
        return *this;
    }
    FDrainList& operator<<(FCompactIndexRef Index)
    {
        OutOfLine([&](FArchive& A) { A << Index; });
        return *this;
    }
    void ByteOrderSerialize(void* V, INT Length)
    {
        OutOfLine([&](FArchive& A) { A.ByteOrderSerialize(V, Length); });
    }
    void TagValues(UStruct* Struct, BYTE* Data) { TagValuesThrough(*this, Struct, Data); }
    template <class TCall>
    [[gnu::always_inline]] void OutOfLine(TCall&& Call)
    {
        Sync();
        Call(Ar);
        Reload();
    }
    [[gnu::always_inline]] void Push(UObject* Object)
    {
        if (Top == End)
            OutOfLine([](FArchiveTagUsed& A) { A.Grow(); });
        *Top++ = Object;
    }
    // The archive's list and count take the locals' values.
    void Sync()
    {
        Ar.Top = Top;
        Ar.Reached = Reached;
    }
    void Reload()
    {
        Bottom = Ar.Bottom;
        Top = Ar.Top;
        End = Ar.End;
        Reached = Ar.Reached;
    }

    FArchiveTagUsed& Ar;
    UObject** Bottom;
    UObject** Top;
    UObject** End;
    SQWORD Reached;
};

// In line: per object, the call would cost as much as a reference.
template <class TList>
[[gnu::always_inline]] inline void FArchiveTagUsed::TagValuesThrough(TList& List, UStruct* Struct, BYTE* Data)
{
    // Until the steps are linked, every field.
    if (!Struct->TagStepsLinked)
    {
        List.OutOfLine([&](FArchiveTagUsed& Ar) { Struct->SerializeBin(Ar, Data, 0); });
        return;
    }
    for (const FTagStep& Step : Struct->TagSteps)
    {
        BYTE* Value = Data + Step.Offset;
        // One object reference (an object or class property, which share
        // SerializeItem) without a virtual call.
        if (!Step.Property)
            UObjectProperty::SerializeReference(List, Value);
        else
            List.OutOfLine([&](FArchiveTagUsed& Ar) {
                for (INT i = 0; i < Step.Property->ArrayDim; i++)
                    Step.Property->SerializeItem(Ar, Value + i * Step.Property->ElementSize, 0);
            });
    }
}

// Sets OF_Unreachable and OF_TagGarbage on every object and the unreachable
// bit on every name: what a collection and the final purge start from.
// Answers how many objects were marked. With Kept, also lists by index, in
// index order, the objects carrying a flag of KeepMask or of a class on
// ClassList (CheckDeletedClasses).
INT MarkAllUnreachable(TArray<INT>* Kept = nullptr, DWORD KeepMask = 0, TArray<UClass*>* ClassList = nullptr);

// Whether the object's class is one of the listed classes or derives from one.
UBOOL CheckDeletedClasses(UObject* Object, TArray<UClass*>* ClassList);

// While set, a purge destroys nothing (the command-line switch "NOGC").
extern UBOOL GNoGC;
// Set by the object system's shut-down: the purge destroys native objects too.
extern UBOOL GExitPurge;
