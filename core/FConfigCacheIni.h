// The text configuration files behind GConfig: each file is a map of
// sections, each section a multi-map of key-value pairs, held whole in memory
// from its first use until it is flushed.
//
// File format: 8-bit text of lines separated by any run of CR and LF. A line
// "[Name]" opens a section (a name seen again continues that section); a line
// holding "=" inside a section is a key line, its key everything before the
// first "=" and its value everything after (nothing trimmed; one pair of
// enclosing double quotes removed). Other lines are ignored. Written as
// "[%s]\r\n", "%s=%s\r\n" per pair and "\r\n" after each section; a value
// that itself begins and ends with a double quote, or that would make its
// line read as a section line, is written inside one more pair of quotes, so
// that it reads back as it was.
#pragma once

#include "core/FConfigCache.h"
#include "core/XnMap.h"

// The pairs of one section in stored order (file order, then pairs added
// later). Keys ignore letter case; a single lookup sees the last pair of a
// key, and every pair of a repeated key is kept (array values).
class FConfigSection : public TMultiMap<FString, FString>
{
};

// One configuration file: its sections by name (letter case ignored), in
// stored order.
class FConfigFile : public TMap<FString, FConfigSection>
{
public:
    UBOOL Dirty;  // changed since it was read or last written
    UBOOL NoSave; // never written back
    // Why the file on disc must not be written over: it exists but could not
    // be read, or its text could be read only in part. Empty when it may.
    FString ReadError;

    FConfigFile() : Dirty(0), NoSave(0) {}

    // Replaces the sections by those of the file; a missing file leaves none.
    // A file that exists but cannot be read leaves none and sets ReadError,
    // as does one whose text cannot be held whole (what can be read is kept
    // for lookups); both are logged. Dirty and NoSave are left as they are.
    void Read(const char* Filename);
    // Writes the sections as the whole file, replacing it. Answers whether it
    // was written; a file without sections has no text and leaves the file on
    // disc untouched (answered as written). With ReadError set nothing is
    // written: the refusal is logged with its reason and answered false.
    UBOOL Write(const char* Filename) const;

    // Replaces the sections by those of Text (up to its first zero byte).
    void ReadText(const char* Text);
    // The sections in the written form.
    FString WriteText() const;
};

class FConfigCacheIni : public FConfigCache
{
public:
    // Longest file name after the name rules, terminator included.
    enum { MAX_INI_NAME = 256 };

    // The files touched so far by their names after the name rules, in the
    // order first touched.
    TMap<FString, FConfigFile> FileMap;
    FString SystemIni; // the default file (a null file name)
    FString UserIni;   // what "User" and "User.ini" stand for
    FString ServerIni; // what "Server" and "Server.ini" stand for

    FConfigCacheIni() = default;
    FConfigCacheIni(const FConfigCacheIni&) = delete;
    FConfigCacheIni& operator=(const FConfigCacheIni&) = delete;
    ~FConfigCacheIni() override;

    // A new, empty cache; start-up hands this to appInit.
    static FConfigCache* Factory();

    // The cached file, or null. Not yet cached: with CreateIfNotFound the file
    // is cached and read (a missing file stays empty until a flush creates
    // it); without, only a file that exists is. Null also for a name too
    // long for the name rules.
    FConfigFile* Find(const char* Filename, UBOOL CreateIfNotFound);

    UBOOL GetBool(const char* Section, const char* Key, UBOOL& Value, const char* Filename = nullptr) override;
    UBOOL GetInt(const char* Section, const char* Key, INT& Value, const char* Filename = nullptr) override;
    UBOOL GetFloat(const char* Section, const char* Key, FLOAT& Value, const char* Filename = nullptr) override;
    UBOOL GetString(const char* Section, const char* Key, char* Value, INT Size,
                    const char* Filename = nullptr) override;
    UBOOL GetString(const char* Section, const char* Key, FString& Str, const char* Filename = nullptr) override;
    const char* GetStr(const char* Section, const char* Key, const char* Filename = nullptr) override;
    UBOOL GetSection(const char* Section, char* Value, INT Size, const char* Filename = nullptr) override;
    FConfigSection* GetSectionPrivate(const char* Section, UBOOL Force, UBOOL Const,
                                      const char* Filename = nullptr) override;
    void EmptySection(const char* Section, const char* Filename = nullptr) override;
    void SetBool(const char* Section, const char* Key, UBOOL Value, const char* Filename = nullptr) override;
    void SetInt(const char* Section, const char* Key, INT Value, const char* Filename = nullptr) override;
    void SetFloat(const char* Section, const char* Key, FLOAT Value, const char* Filename = nullptr) override;
    void SetString(const char* Section, const char* Key, const char* Value, const char* Filename = nullptr) override;
    UBOOL Flush(UBOOL Read, const char* Filename = nullptr) override;
    void Detach(const char* Filename) override;
    void Init(const char* InSystem, const char* InUser, UBOOL RequireConfig) override;
    void InitUser(const char* InUser) override;
    void InitServer(const char* InServer) override;
    void Exit() override;
    void Dump(FOutputDevice& Ar) override;

private:
    // The name rules: null means the system file; ".ini" is added to a name
    // without an extension of three or four characters; "User.ini",
    // "System.ini" and "Server.ini" stand for the files the cache was told.
    // The result is in Buffer or one of the three names; null when the name
    // does not fit the buffer.
    const char* ResolveName(const char* Filename, char (&Buffer)[MAX_INI_NAME]) const;
    // The value stored under the key, or null.
    const FString* FindValue(const char* Section, const char* Key, const char* Filename);
};
