// The configuration cache: text configuration files of sections and
// key-value lines, read on first use and held in memory, reached everywhere
// through GConfig.
//
// Every operation that takes a file name first applies the cache's name
// rules (".ini" added when there is no extension; "User", "System" and
// "Server" mean the files the cache was told); a null name means the system
// file. Missing files, sections and keys answer 0, null or empty text.
#pragma once

#include "core/CoreTypes.h"

class FString;
class FOutputDevice;
class FConfigSection;

class FConfigCache
{
public:
    // Value "True" (any letter case) or a number that reads as 1 gives 1,
    // anything else 0. Answers whether the key was found; Value is left
    // unchanged when it was not.
    virtual UBOOL GetBool(const char* Section, const char* Key, UBOOL& Value, const char* Filename = nullptr) = 0;
    virtual UBOOL GetInt(const char* Section, const char* Key, INT& Value, const char* Filename = nullptr) = 0;
    virtual UBOOL GetFloat(const char* Section, const char* Key, FLOAT& Value, const char* Filename = nullptr) = 0;
    // Empties Value, then copies at most Size - 1 characters of the value.
    virtual UBOOL GetString(const char* Section, const char* Key, char* Value, INT Size, const char* Filename = nullptr) = 0;
    // Always assigns Str (empty when not found).
    virtual UBOOL GetString(const char* Section, const char* Key, FString& Str, const char* Filename = nullptr) = 0;
    // The value in the next rotating static buffer; empty when not found.
    virtual const char* GetStr(const char* Section, const char* Key, const char* Filename = nullptr) = 0;
    // The section as consecutive zero-terminated "key=value" strings closed by
    // an empty one, as many whole entries as fit in Size.
    virtual UBOOL GetSection(const char* Section, char* Value, INT Size, const char* Filename = nullptr) = 0;
    // The cached section, or null. Force caches the file and adds a missing
    // section; the file is marked dirty unless Const is set and Force is not.
    virtual FConfigSection* GetSectionPrivate(const char* Section, UBOOL Force, UBOOL Const, const char* Filename = nullptr) = 0;
    // Removes every key of the section.
    virtual void EmptySection(const char* Section, const char* Filename = nullptr) = 0;
    virtual void SetBool(const char* Section, const char* Key, UBOOL Value, const char* Filename = nullptr) = 0;
    virtual void SetInt(const char* Section, const char* Key, INT Value, const char* Filename = nullptr) = 0;
    virtual void SetFloat(const char* Section, const char* Key, FLOAT Value, const char* Filename = nullptr) = 0;
    // Stores the value of the key (the last pair when the key is repeated); a
    // value equal to the stored one, letter case included, changes nothing.
    // Text that would break the file's lines is refused with a warning: a
    // line break in the section, key or value, a "=" in the key, or a key
    // line that would read back as a section line.
    virtual void SetString(const char* Section, const char* Key, const char* Value, const char* Filename = nullptr) = 0;
    // Writes the dirty files (or only the file of that cached name); with Read
    // set, also drops them from the cache. A file that cannot be written is
    // reported as a warning, stays dirty and stays cached; the answer is 0
    // when any file could not be written.
    virtual UBOOL Flush(UBOOL Read, const char* Filename = nullptr) = 0;
    // The file is never written back.
    virtual void Detach(const char* Filename) = 0;
    // Names the system and user files; loads nothing.
    virtual void Init(const char* InSystem, const char* InUser, UBOOL RequireConfig) = 0;
    // Flush and drop the previous user or server file, then take the new name.
    virtual void InitUser(const char* InUser) = 0;
    virtual void InitServer(const char* InServer) = 0;
    // Flush(1, null).
    virtual void Exit() = 0;
    // Logs the cached files' hash.
    virtual void Dump(FOutputDevice& Ar) = 0;
    // Writes every dirty file and frees everything.
    virtual ~FConfigCache() {}
};

// The configuration cache; null until start-up creates it.
extern FConfigCache* GConfig;
