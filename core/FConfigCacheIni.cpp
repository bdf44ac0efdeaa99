/*
 * Turns configuration text into sections of key-value pairs held in memory, and turns changed
 * files back into text. A lookup goes through Find, which resolves the file name, answers from
 * FileMap or reads the file once, and then searches the section. Changes touch only memory and set
 * Dirty; Flush is what writes, and with Read set it also drops entries, which ends any pointer
 * into them. ReadText and WriteText must stay in step, since a stored pair has to read back
 * unchanged.
 */
#include "core/FConfigCacheIni.h"

#include "core/FFileManager.h"
#include "core/FOutputDevice.h"
#include "core/XnFile.h"
#include "core/XnNames.h"

namespace
{
inline UBOOL IsLineBreak(char C) { return C == '\r' || C == '\n'; }

// Uses the same test as ReadText, so a text that passes here cannot be split into two lines when
// the file is read again.
UBOOL HasLineBreak(const char* Str)
{
    for (; *Str; Str++)
        if (IsLineBreak(*Str))
            return 1;
    return 0;
}

// Whether a value of Length characters begins and ends with a double quote
// (one quote alone does both).
inline bool IsQuoted(const char* Value, INT Length)
{
    return Length >= 1 && Value[0] == '"' && Value[Length - 1] == '"';
}

// Appends Count characters of Str to Text.
void AppendText(FString& Text, const char* Str, INT Count)
{
    // Returning early leaves an empty Text without a lone terminator.
    if (Count <= 0)
        return;
    // Count includes the terminator: the first append adds one for it.
    const INT At = Text.Count ? Text.Count - 1 : 0;
    Text.Add(Text.Count ? Count : Count + 1);
    // The copy starts on the old terminator: with "[" held (Count 2), appending "ab" starts at
    // index 1, Count becomes 4 and the new zero goes to index 3.
    appMemcpy(&Text(At), Str, Count);
    Text(Text.Count - 1) = 0;
}
void AppendText(FString& Text, const FString& Str) { AppendText(Text, *Str, Str.Len()); }
} // namespace

/*-----------------------------------------------------------------------------
	FConfigFile.
-----------------------------------------------------------------------------*/

void FConfigFile::ReadText(const char* Text)
{
    Empty();
    FConfigSection* Current = nullptr;
    const char* P = Text;
    for (;;)
    {
        // Skipping the whole run of breaks drops blank lines and puts Start on a real character,
        // so Length is at least 1 and Start[Length - 1] is in range.
        while (IsLineBreak(*P))
            P++;
        if (!*P)
            break;
        const char* Start = P;
        while (*P && !IsLineBreak(*P))
            P++;
        const INT Length = (INT)(P - Start);

        // This test comes before the search for "=", so "[a=b]" is a section named "a=b" and not a
        // key line.
        if (Start[0] == '[' && Start[Length - 1] == ']' && Length >= 2)
        {
            const FString Name(Length - 2, Start + 1);
            // A repeated header finds the earlier section, and its pairs are added after those
            // already there.
            Current = Find(Name);
            if (!Current)
                Current = &Set(Name, FConfigSection());
            continue;
        }
        // Key lines ahead of the first section header have nowhere to go and are dropped.
        if (!Current)
            continue;
        // Stops at the first "=", so "a=b=c" gives key "a" and value "b=c"; the search ends at P
        // because the line is not zero-terminated.
        const char* Equals = Start;
        while (Equals < P && *Equals != '=')
            Equals++;
        if (Equals == P)
            continue;

        const char* Value = Equals + 1;
        INT ValueLength = (INT)(P - Value);
        if (IsQuoted(Value, ValueLength))
        {
            // One quote alone is both the opening and the closing one.
            Value += ValueLength >= 2 ? 1 : 0;
            ValueLength = ValueLength >= 2 ? ValueLength - 2 : 0;
        }
        // Add keeps earlier pairs of the same key, which is how repeated keys survive as array
        // values.
        Current->Add(FString((INT)(Equals - Start), Start), FString(ValueLength, Value));
    }
}

FString FConfigFile::WriteText() const
{
    // Sums the longest possible text, starting at 1 for the terminator. Each pair counts 5 extra:
    // "=", CR, LF and two quotes that may not be needed. Section "A" with K=1 gives 1 + 5 + 7 + 2
    // = 15, while its text takes 12 characters and a terminator.
    INT Size = 1;
    for (TConstIterator It(*this); It; ++It)
    {
        Size += It.Key().Len() + 4;
        for (FConfigSection::TConstIterator Pair(It.Value()); Pair; ++Pair)
            Size += Pair.Key().Len() + Pair.Value().Len() + 5;
        Size += 2;
    }
    FString Text;
    Text.Empty(Size, "ConfigText");
    for (TConstIterator It(*this); It; ++It)
    {
        AppendText(Text, "[", 1);
        AppendText(Text, It.Key());
        AppendText(Text, "]\r\n", 3);
        for (FConfigSection::TConstIterator Pair(It.Value()); Pair; ++Pair)
        {
            AppendText(Text, Pair.Key());
            AppendText(Text, "=", 1);
            // The reader takes one pair of enclosing quotes off; quotes also
            // keep a key line that starts with "[" and ends with "]" from
            // reading back as a section line.
            const INT Length = Pair.Value().Len();
            // Value "a" with its own quotes is written as ""a"", and the reader takes one pair off
            // again. Key "[x" with value "y]" becomes [x="y]", which no longer ends with "]".
            const bool Quote = IsQuoted(*Pair.Value(), Length) ||
                               (Pair.Key().Len() && Pair.Key()(0) == '[' && Length && Pair.Value()(Length - 1) == ']');
            if (Quote)
                AppendText(Text, "\"", 1);
            AppendText(Text, Pair.Value());
            // The counts must match the literals: quote, CR and LF are 3, CR and LF alone are 2.
            AppendText(Text, Quote ? "\"\r\n" : "\r\n", Quote ? 3 : 2);
        }
        AppendText(Text, "\r\n", 2);
    }
    return Text;
}

void FConfigFile::Read(const char* Filename)
{
    // Sections and the old error are cleared before loading, so a missing file leaves an empty one
    // that may be written, whatever an earlier read found.
    Empty();
    ReadError = FString();
    FString Text;
    FString Reason;
    switch (appLoadFileToStringExact(Text, Filename, GFileManager, Reason))
    {
    case LOADTEXT_Exact:
        ReadText(*Text);
        break;
    case LOADTEXT_Missing:
        break;
    case LOADTEXT_Lossy:
        // The readable part serves lookups, then the case falls through to set ReadError, so that
        // Write cannot replace the full file with this partial text.
        ReadText(*Text);
        [[fallthrough]];
    case LOADTEXT_Unreadable:
        ReadError = Reason;
        GLog->Logf(NAME_Warning, "Configuration file %s will not be written over: %s", Filename, *Reason);
        break;
    }
}

UBOOL FConfigFile::Write(const char* Filename) const
{
    // Answering 0 makes Flush keep the file dirty and cached, so the warning comes again on each
    // flush that reaches it.
    if (ReadError.Len())
    {
        GLog->Logf(NAME_Warning, "Configuration file %s not written over: %s", Filename, *ReadError);
        return 0;
    }
    const FString Text = WriteText();
    if (Text.Len() == 0)
        return 1;
    return appSaveStringToFile(Text, Filename, GFileManager);
}

/*-----------------------------------------------------------------------------
	FConfigCacheIni.
-----------------------------------------------------------------------------*/

FConfigCacheIni::~FConfigCacheIni()
{
    // A dirty file is written here through GFileManager, and failures go to GLog, so both must
    // still be usable when the cache is destroyed.
    Flush(1, nullptr);
}

FConfigCache* FConfigCacheIni::Factory()
{
    // The caller owns the new cache.
    return new FConfigCacheIni;
}

const char* FConfigCacheIni::ResolveName(const char* Filename, char (&Buffer)[MAX_INI_NAME]) const
{
    const char* Name = Filename ? Filename : *SystemIni;
    const INT Length = appStrlen(Name);
    // Looks for a dot before a three- or four-character extension. "User" is shorter than 5 and
    // becomes "User.ini"; "a.ini" has its dot at Length - 4 and stays as it is.
    const UBOOL AddExtension = Length < 5 || (Name[Length - 4] != '.' && Name[Length - 5] != '.');
    // Leaves room for the terminator: the longest name accepted is 255 characters with an
    // extension, or 251 without.
    if (Length + (AddExtension ? 4 : 0) >= MAX_INI_NAME)
    {
        GLog->Logf(NAME_Warning, "Configuration file name too long (%i characters)", Length);
        return nullptr;
    }
    appMemcpy(Buffer, Name, Length + 1);
    if (AddExtension)
        appMemcpy(Buffer + Length, ".ini", 5);

    // Compared after the extension is added, so "User" and "user.ini" both lead to the same file.
    if (appStricmp(Buffer, "User.ini") == 0)
        return *UserIni;
    if (appStricmp(Buffer, "System.ini") == 0)
        return *SystemIni;
    if (appStricmp(Buffer, "Server.ini") == 0)
        return *ServerIni;
    return Buffer;
}

FConfigFile* FConfigCacheIni::Find(const char* Filename, UBOOL CreateIfNotFound)
{
    char Buffer[MAX_INI_NAME];
    const char* Name = ResolveName(Filename, Buffer);
    if (!Name)
        return nullptr;
    // The cache is asked first, so a file changed on disc is not seen until its entry has been
    // dropped by a flush.
    if (FConfigFile* File = FileMap.Find(Name))
        return File;
    // A missing file is not cached by a plain lookup, so the next lookup asks the file manager
    // again and finds it once it exists.
    if (!CreateIfNotFound && !GFileManager->FileExist(Name))
        return nullptr;
    FConfigFile& File = FileMap.Set(Name, FConfigFile());
    File.Read(Name);
    return &File;
}

const FString* FConfigCacheIni::FindValue(const char* Section, const char* Key, const char* Filename)
{
    FConfigFile* File = Find(Filename, 0);
    if (!File)
        return nullptr;
    const FConfigSection* Sec = File->Find(Section);
    // Points into the cache, so callers copy the text before anything can change or drop it.
    return Sec ? Sec->Find(Key) : nullptr;
}

UBOOL FConfigCacheIni::GetString(const char* Section, const char* Key, char* Value, INT Size, const char* Filename)
{
    if (Size > 0)
        Value[0] = 0;
    const FString* Found = FindValue(Section, Key, Filename);
    if (!Found)
        return 0;
    appStrncpy(Value, **Found, Size);
    return 1;
}

UBOOL FConfigCacheIni::GetString(const char* Section, const char* Key, FString& Str, const char* Filename)
{
    // The whole value: a growable string needs no fixed buffer to cut it.
    const FString* Found = FindValue(Section, Key, Filename);
    Str = Found ? *Found : FString();
    return Found != nullptr;
}

const char* FConfigCacheIni::GetStr(const char* Section, const char* Key, const char* Filename)
{
    // The buffer is shared in rotation, so a caller that keeps the text must copy it; longer
    // values are cut to fit.
    char* Result = appStaticString1024();
    GetString(Section, Key, Result, STATIC_STRING_SIZE, Filename);
    return Result;
}

UBOOL FConfigCacheIni::GetInt(const char* Section, const char* Key, INT& Value, const char* Filename)
{
    // Only the first 79 characters of the value take part in the conversion.
    char Text[80];
    if (!GetString(Section, Key, Text, ARRAY_COUNT(Text), Filename))
        return 0;
    Value = appAtoi(Text);
    return 1;
}

UBOOL FConfigCacheIni::GetFloat(const char* Section, const char* Key, FLOAT& Value, const char* Filename)
{
    char Text[80];
    if (!GetString(Section, Key, Text, ARRAY_COUNT(Text), Filename))
        return 0;
    Value = appAtof(Text);
    return 1;
}

UBOOL FConfigCacheIni::GetBool(const char* Section, const char* Key, UBOOL& Value, const char* Filename)
{
    char Text[80];
    if (!GetString(Section, Key, Text, ARRAY_COUNT(Text), Filename))
        return 0;
    // "TRUE", "1" and "01" give 1; "2" and "Yes" give 0.
    Value = (appStricmp(Text, "True") == 0 || appAtoi(Text) == 1) ? 1 : 0;
    return 1;
}

UBOOL FConfigCacheIni::GetSection(const char* Section, char* Value, INT Size, const char* Filename)
{
    if (Size <= 0)
        return 0;
    Value[0] = 0;
    FConfigFile* File = Find(Filename, 0);
    const FConfigSection* Sec = File ? File->Find(Section) : nullptr;
    if (!Sec)
        return 0;
    // Written is the offset of the next entry. With Size 10 and entries "A=1", "B=2" and "C=3",
    // the first two end at 4 and 8; the third would need 12, so the loop stops and the closing
    // zero goes to index 8.
    INT Written = 0;
    for (FConfigSection::TConstIterator It(*Sec); It; ++It)
    {
        const INT KeyLength = It.Key().Len();
        const INT ValueLength = It.Value().Len();
        // The entry and its zero, with room left for the closing zero.
        if ((SQWORD)Written + KeyLength + 1 + ValueLength + 1 >= Size)
            break;
        appMemcpy(Value + Written, *It.Key(), KeyLength);
        Written += KeyLength;
        Value[Written++] = '=';
        appMemcpy(Value + Written, *It.Value(), ValueLength);
        Written += ValueLength;
        Value[Written++] = 0;
    }
    Value[Written] = 0;
    return 1;
}

FConfigSection* FConfigCacheIni::GetSectionPrivate(const char* Section, UBOOL Force, UBOOL Const,
                                                   const char* Filename)
{
    // Only Force can add a section, so only then must the name be fit for a header line.
    if (Force && HasLineBreak(Section))
    {
        GLog->Logf(NAME_Warning, "Configuration section name refused: it holds a line break");
        return nullptr;
    }
    FConfigFile* File = Find(Filename, Force);
    if (!File)
        return nullptr;
    FConfigSection* Sec = File->Find(Section);
    if (!Sec && Force)
        Sec = &File->Set(Section, FConfigSection());
    // The caller may change the section through the pointer unseen by the cache, so the file is
    // marked dirty in advance.
    if (Sec && (Force || !Const))
        File->Dirty = 1;
    return Sec;
}

void FConfigCacheIni::EmptySection(const char* Section, const char* Filename)
{
    FConfigFile* File = Find(Filename, 0);
    FConfigSection* Sec = File ? File->Find(Section) : nullptr;
    // An already empty section leaves the file clean. The section itself stays in the map, so its
    // header is still written.
    if (Sec && Sec->Num())
    {
        Sec->Empty();
        File->Dirty = 1;
    }
}

void FConfigCacheIni::SetString(const char* Section, const char* Key, const char* Value, const char* Filename)
{
    // Every stored pair must read back as the same pair: no line breaks, no
    // "=" in the key (the first one ends it), and no key line that starts
    // with "[" and ends with "]" (a section line).
    const INT ValueLength = appStrlen(Value);
    if (HasLineBreak(Section) || HasLineBreak(Key) || HasLineBreak(Value) || appStrchr(Key, '=') ||
        (Key[0] == '[' && ValueLength && Value[ValueLength - 1] == ']'))
    {
        GLog->Logf(NAME_Warning, "Configuration value refused for [%s] %s: it would break the file's lines", Section,
                   Key);
        return;
    }
    // Comes after the refusal, so a refused value neither caches a file nor adds a section.
    FConfigFile* File = Find(Filename, 1);
    if (!File)
        return;
    FConfigSection* Sec = File->Find(Section);
    if (!Sec)
        Sec = &File->Set(Section, FConfigSection());
    FString* Stored = Sec->Find(Key);
    if (!Stored)
    {
        Sec->Add(Key, FString(Value));
        File->Dirty = 1;
    }
    else if (appStrcmp(**Stored, Value) != 0)
    {
        // Letter case counts here: a value whose case alone changed is saved.
        *Stored = Value;
        File->Dirty = 1;
    }
}

void FConfigCacheIni::SetInt(const char* Section, const char* Key, INT Value, const char* Filename)
{
    char Text[16];
    // The longest result, "-2147483648", takes 12 characters with its terminator.
    appSprintf(Text, "%i", Value);
    SetString(Section, Key, Text, Filename);
}

void FConfigCacheIni::SetFloat(const char* Section, const char* Key, FLOAT Value, const char* Filename)
{
    // "%f" writes six decimals, so 0.5 is stored as "0.500000".
    SetString(Section, Key, *FString::Printf("%f", (DOUBLE)Value), Filename);
}

void FConfigCacheIni::SetBool(const char* Section, const char* Key, UBOOL Value, const char* Filename)
{
    SetString(Section, Key, Value ? "True" : "False", Filename);
}

UBOOL FConfigCacheIni::Flush(UBOOL Read, const char* Filename)
{
    // The name may be the key of a file that this flush drops.
    const FString Name(Filename);
    UBOOL Written = 1;
    for (TMap<FString, FConfigFile>::TIterator It(FileMap); It; ++It)
    {
        // Filename is compared with the cached names as given; ResolveName is not applied, so
        // callers pass the resolved name, as InitUser does with UserIni.
        if (Filename && appStricmp(*It.Key(), *Name) != 0)
            continue;
        FConfigFile& File = It.Value();
        if (File.Dirty && !File.NoSave)
        {
            if (!File.Write(*It.Key()))
            {
                // Still dirty and still cached, so nothing is lost and the
                // next flush tries again.
                GLog->Logf(NAME_Warning, "Failed to write configuration file %s", *It.Key());
                Written = 0;
                // Skips the removal below, which would lose the unsaved changes.
                continue;
            }
            File.Dirty = 0;
        }
        // Reached by files that are clean, just written or detached; a detached file is dropped
        // with its changes unwritten.
        if (Read)
            It.RemoveCurrent();
    }
    return Written;
}

void FConfigCacheIni::Detach(const char* Filename)
{
    // Caches the file even when it is missing, because the flag lives in the cached entry and
    // lasts only as long as that entry.
    if (FConfigFile* File = Find(Filename, 1))
        File->NoSave = 1;
}

void FConfigCacheIni::Init(const char* InSystem, const char* InUser, UBOOL RequireConfig)
{
    (void)RequireConfig;
    SystemIni = InSystem;
    UserIni = InUser;
}

void FConfigCacheIni::InitUser(const char* InUser)
{
    // The flush must come before the new name is taken, since the old name is the key of the entry
    // to write. With no earlier name there is nothing to flush.
    if (UserIni.Len())
        Flush(1, *UserIni);
    UserIni = InUser;
}

void FConfigCacheIni::InitServer(const char* InServer)
{
    // Same order as in InitUser: the old name finds the entry, then the new one replaces it.
    if (ServerIni.Len())
        Flush(1, *ServerIni);
    ServerIni = InServer;
}

void FConfigCacheIni::Exit()
{
    Flush(1, nullptr);
}

void FConfigCacheIni::Dump(FOutputDevice& Ar)
{
    Ar.Log("Files map:");
    Ar.Logf("TMapBase: %i items, %i hash slots", FileMap.Num(), FileMap.BucketCount);
    for (INT Slot = 0; Slot < FileMap.BucketCount; Slot++)
    {
        INT Length = 0;
        // Follows the chain of pair indices in one slot; long chains mean many names share a slot.
        for (INT i = FileMap.Buckets[Slot]; i != INDEX_NONE; i = FileMap.PairList(i).NextInBucket)
            Length++;
        Ar.Logf("   Hash[%i] = %i", Slot, Length);
    }
}
