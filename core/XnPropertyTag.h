// The tagged form of property values: FPropertyTag, the header stored before
// each value, and the size-measuring archive that sizes a value before it is
// written.
#pragma once

#include "core/XnProp.h"

struct FPropertyTag
{
    BYTE Type;        // GetID of the property type
    BYTE Info;        // stored byte: type, size code, array flag or boolean value
    FName Name;       // None ends the list
    FName StructName; // struct values only
    INT Size;         // bytes of the value after the tag
    INT ArrayIndex;   // element of a static array

    FPropertyTag() : Type(0), Info(0), Size(0), ArrayIndex(0) {}

    // Counts what would be written: bytes, and names and objects as the
    // compact indices the target archive would store them as.
    class FArchiveCountSize : public FArchive
    {
    public:
        INT ByteCount;
        FArchive& TargetArchive;

        explicit FArchiveCountSize(FArchive& InTarget);
        void Serialize(void*, INT Length) override { ByteCount += Length; }
        FArchive& operator<<(FName& N) override;
        FArchive& operator<<(UObject*& Object) override;
        // A value that holds tagged values of its own sizes them through a
        // counter of this counter: the indices are the real archive's.
        INT MapName(FName* N) override { return TargetArchive.MapName(N); }
        INT MapObject(UObject* Object) override { return TargetArchive.MapObject(Object); }
    };

    // Writes or reads the tag (not the value). A read that fails marks the
    // archive broken.
    friend FArchive& operator<<(FArchive& Ar, FPropertyTag& Tag);

    // The value of one tag: a boolean takes (or gives) its bit through Info,
    // anything else goes through its SerializeItem.
    void SerializeTaggedProperty(FArchive& Ar, UProperty* Property, BYTE* Value, INT MaxReadBytes) const;
};
