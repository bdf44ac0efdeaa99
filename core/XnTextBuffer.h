// UTextBuffer: an object that holds a text and is also an output device
// (what it is sent is appended). UFactory creates objects from text or
// binary data; UTextBufferFactory makes text buffers from text files.
#pragma once

#include "core/XnClass.h"

// Declares a text-holding object that can be used wherever output is written, and the factories
// that build objects from outside data. A factory carries its settings as fields and offers
// virtual creators for text, for binary data and for a new object. A concrete factory fills the
// fields in its class setup and overrides the creators it supports, as UTextBufferFactory does for
// text.
class ULevel;

class UTextBuffer : public UObject, public FOutputDevice
{
    DECLARE_CLASS(UTextBuffer, UObject, 0, Core)
    static const char* StaticConfigName() { return "System"; }

public:
    INT Position;
    INT Top;
    FString Text;

    // Leaves Position and Top as the storage holds them; Text starts empty.
    UTextBuffer() {}
    explicit UTextBuffer(const char* InText) : Position(0), Top(0), Text(InText) {}

    void Serialize(FArchive& Ar) override;
    // Appends Data; the event is ignored.
    void Serialize(const char* Data, EName Event) override;
};

class UFactory : public UObject
{
    DECLARE_ABSTRACT_CLASS(UFactory, UObject, CLASS_Abstract, Core)
    static const char* StaticConfigName() { return "System"; }

public:
    UClass* CreatedClass;
    UClass* OtherClass;
    FString Description;
    FString InContextCommand;
    FString OutOfContextCommand;
    // Its constructor writes nothing, so entries already in the storage survive the factory's
    // construction.
    TArrayNoInit<FString> Formats;
    DWORD FactoryFlags; // bit 0: create new, bit 3: text
    INT AutoPriority;

    UFactory();
    void StaticConstructor();
    void Serialize(FArchive& Ar) override;

    // Buffer is a reference to the caller's pointer, so an implementation can move it past what it
    // has read. The base version returns null and leaves it alone.
    virtual UObject* FactoryCreateText(ULevel* InLevel, UClass* Class, UObject* InParent, FName Name,
                                       unsigned int Flags, UObject* Context, const char* Type, const char*& Buffer,
                                       const char* BufferEnd, FFeedbackContext* Warn);
    virtual UObject* FactoryCreateBinary(UClass* Class, UObject* InParent, FName Name, unsigned int Flags,
                                         UObject* Context, const char* Type, const BYTE*& Buffer,
                                         const BYTE* BufferEnd, FFeedbackContext* Warn);
    virtual UObject* FactoryCreateNew(UClass* Class, UObject* InParent, FName Name, unsigned int Flags,
                                      UObject* Context, FFeedbackContext* Warn);
};

class UTextBufferFactory : public UFactory
{
    DECLARE_CLASS(UTextBufferFactory, UFactory, 0, Core)
    static const char* StaticConfigName() { return "System"; }

public:
    UTextBufferFactory() {}
    // Hides the base version rather than overriding it, as neither is virtual, and does not call
    // it.
    void StaticConstructor();
    UObject* FactoryCreateText(ULevel* InLevel, UClass* Class, UObject* InParent, FName Name, unsigned int Flags,
                               UObject* Context, const char* Type, const char*& Buffer, const char* BufferEnd,
                               FFeedbackContext* Warn) override;
};
