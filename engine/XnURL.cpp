/*
 * Turns travel addresses into their parts and back again, and moves their options to and from the
 * configuration. The parsing constructor starts from the shared static defaults, takes over parts
 * of a base address according to the travel type, then cuts the text up from its options inward to
 * host, map and portal. StaticInit has to fill those defaults before an address is built, because
 * both parsing and String compare against them. A text that can't be used leaves the object at the
 * defaults with Valid cleared.
 */
#include "engine/XnURL.h"

#include "core/FConfigCacheIni.h"
#include "core/XnPSX2.h"

FString FURL::DefaultProtocol;
FString FURL::DefaultProtocolDescription;
FString FURL::DefaultName;
FString FURL::DefaultMap;
FString FURL::DefaultLocalMap;
FString FURL::DefaultHost;
FString FURL::DefaultPortal;
FString FURL::DefaultMapExt;
FString FURL::DefaultSaveExt;
INT FURL::DefaultServerGamePort = 0;
INT FURL::DefaultClientGamePort = 0;

namespace
{
// The parse's work buffer: longer texts are cut.
enum { URL_BUFFER_SIZE = 1024 };

// The player options an absolute travel inherits from its base.
const char* const InheritedOptions[] = {"Name=", "Team=", "Class=", "Skin=", "Face=", "Voice=", "OverrideClass="};
// Words that steer one travel and are never carried over.
const char* const OneTravelWords[] = {"PUSH", "POP", "PEER", "LOAD", "QUIET"};

UBOOL IsAlnum(char C)
{
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9');
}

// Whether Text (behind a '.') begins with the extension Ext followed by no
// further letter or digit.
UBOOL StartsWithExtension(const char* Text, const FString& Ext)
{
    // The comparison runs first, so Text[Len] is read only once Len characters have matched and is
    // at worst the terminator. With "abc" as Ext, "abc/x" passes and "abcd" does not.
    const INT Len = Ext.Len();
    return appStrnicmp(Text, *Ext, Len) == 0 && !IsAlnum(Text[Len]);
}

// The first '?' or '#' of Text, or null.
char* FindOptionMark(char* Text)
{
    for (; *Text; Text++)
        if (*Text == '?' || *Text == '#')
            return Text;
    return nullptr;
}
} // namespace

void FURL::SetDefaults(const char* Filename)
{
    Protocol = DefaultProtocol;
    Host = DefaultHost;
    Port = DefaultServerGamePort;
    ClientPort = DefaultClientGamePort;
    Map = Filename ? FString(Filename) : DefaultMap;
    Options.Empty();
    Portal = DefaultPortal;
    Valid = 1;
}

void FURL::MakeInvalid()
{
    SetDefaults(nullptr);
    Valid = 0;
}

FURL::FURL(const char* Filename)
{
    SetDefaults(Filename);
}

FURL::FURL(FURL* Base, const char* TextURL, ETravelType Type)
{
    SetDefaults(nullptr);

    char Buffer[URL_BUFFER_SIZE];
    appStrncpy(Buffer, TextURL ? TextURL : "", URL_BUFFER_SIZE);
    // URL moves forward through the private copy while separators are overwritten with
    // terminators, so the caller's text stays untouched.
    char* URL = Buffer;

    if (Base && Type == TRAVEL_Relative)
    {
        Protocol = Base->Protocol;
        Host = Base->Host;
        Map = Base->Map;
        Portal = Base->Portal;
        Port = Base->Port;
        ClientPort = Base->ClientPort;
    }
    // A partial travel inherits only the options, a relative one the location above as well. This
    // comes before the text's own options are parsed, so that AddOption lets those replace
    // inherited ones.
    if (Base && (Type == TRAVEL_Relative || Type == TRAVEL_Partial))
    {
        for (INT i = 0; i < Base->Options.Num(); i++)
        {
            UBOOL Steers = 0;
            for (const char* Word : OneTravelWords)
                Steers |= Base->Options(i) == Word;
            if (!Steers)
                Options.AddItem(Base->Options(i));
        }
    }

    while (*URL == ' ')
        URL++;

    // Options and portal: segments introduced by '?' or '#'.
    if (char* Mark = FindOptionMark(URL))
    {
        // The mark is remembered before it is overwritten, since it decides what the segment
        // behind it is. "M?Name=A#P" leaves "M" in URL, adds the option "Name=A" and sets the
        // portal to "P". Cutting these off first keeps a '.', ':' or '/' inside an option from
        // being taken for part of the host or map.
        char Kind = *Mark;
        *Mark = 0;
        char* Segment = Mark + 1;
        for (;;)
        {
            char* Next = FindOptionMark(Segment);
            const char NextKind = Next ? *Next : 0;
            if (Next)
                *Next = 0;
            if (Kind == '?')
                AddOption(Segment);
            else
                Portal = Segment;
            if (!Next)
                break;
            Kind = NextKind;
            Segment = Next + 1;
        }
    }

    UBOOL HostNamed = 0;
    UBOOL MapNamed = 0;
    if (appStrlen(URL) >= 3 && URL[1] == ':')
    {
        // A file name with a drive letter.
        Protocol = DefaultProtocol;
        Map = URL;
        Portal = DefaultPortal;
        Host = "";
        HostNamed = MapNamed = 1;
        URL += appStrlen(URL);
    }
    else
    {
        char* Colon = appStrchr(URL, ':');
        char* Dot = appStrchr(URL, '.');
        // A colon ends a protocol only if at least two characters precede it and no dot does; in
        // "a.b:7000" the dot comes first, so the colon is left for the port.
        if (Colon && Colon - URL > 1 && (!Dot || Colon < Dot))
        {
            *Colon = 0;
            Protocol = URL;
            URL = Colon + 1;
        }

        if (*URL == '/')
        {
            if (URL[1] != '/')
            {
                MakeInvalid();
                return;
            }
            URL += 2;
            Host = "";
            HostNamed = 1;
        }

        Dot = appStrchr(URL, '.');
        // A dot past the first character means a host, unless a map or save extension follows it.
        // "a.b:7000/M" gives host "a.b" and port 7000 and leaves "M" in URL; with nothing after
        // the host, the map assigned here stands.
        if (Dot && Dot > URL && !StartsWithExtension(Dot + 1, DefaultMapExt) &&
            !StartsWithExtension(Dot + 1, DefaultSaveExt))
        {
            char* HostPart = URL;
            char* Slash = appStrchr(URL, '/');
            if (Slash)
            {
                *Slash = 0;
                URL = Slash + 1;
            }
            else
                URL += appStrlen(URL);
            if (char* PortMark = appStrchr(HostPart, ':'))
            {
                *PortMark = 0;
                Port = appAtoi(PortMark + 1);
            }
            Host = HostPart;
            Map = Protocol == DefaultProtocol ? DefaultMap : FString();
            HostNamed = 1;
        }
    }

    // Runs after the text's options are in place, so an inherited player option is added only
    // where the text, or an earlier base option, has not supplied that key.
    if (Type == TRAVEL_Absolute && Base && Protocol == DefaultProtocol)
    {
        for (INT i = 0; i < Base->Options.Num(); i++)
        {
            const FString& Option = Base->Options(i);
            UBOOL Player = 0;
            for (const char* Prefix : InheritedOptions)
                Player |= appStrnicmp(*Option, Prefix, appStrlen(Prefix)) == 0;
            if (!Player)
                continue;
            const FString Key = Option.Left(Option.InStr("="));
            const char* Own = GetOption(*Key, nullptr);
            if (!Own || !*Own)
                Options.AddItem(Option);
        }
    }

    // What remains is the map, with an optional portal for the default protocol: "M/P" and "M/P/"
    // both give map "M" and portal "P", while "M/P/x" is invalid. A portal given here overrides
    // one given with '#'.
    if (*URL)
    {
        if (Protocol == DefaultProtocol)
        {
            MapNamed = 1;
            if (char* Slash = appStrchr(URL, '/'))
            {
                *Slash = 0;
                char* PortalPart = Slash + 1;
                if (char* Further = appStrchr(PortalPart, '/'))
                {
                    if (Further[1])
                    {
                        MakeInvalid();
                        return;
                    }
                    *Further = 0;
                }
                Portal = PortalPart;
            }
        }
        Map = URL;
    }

    // Inherited options count here too. A lone "#P" with no options from a base is invalid, and
    // the reset to defaults drops its portal.
    if (!HostNamed && !MapNamed && !Options.Num())
        MakeInvalid();
}

void FURL::StaticInit()
{
    if (!GConfig)
        return;
    GConfig->GetString("URL", "Protocol", DefaultProtocol);
    GConfig->GetString("URL", "ProtocolDescription", DefaultProtocolDescription);
    GConfig->GetString("URL", "Name", DefaultName);
    if (DefaultName == "OruPlayer")
        DefaultName = appUserName();
    // The extension must be read before the default map name is built from it.
    GConfig->GetString("URL", "MapExt", DefaultMapExt);
    DefaultMap = FString("Entry.") + DefaultMapExt;
    DefaultLocalMap = DefaultMap;
    GConfig->GetString("URL", "Host", DefaultHost);
    GConfig->GetString("URL", "Portal", DefaultPortal);
    GConfig->GetString("URL", "SaveExt", DefaultSaveExt);
    DefaultServerGamePort = appAtoi(GConfig->GetStr("URL", "ServerGamePort"));
    DefaultClientGamePort = appAtoi(GConfig->GetStr("URL", "ClientGamePort"));
}

void FURL::StaticExit()
{
    for (FString* S : {&DefaultProtocol, &DefaultProtocolDescription, &DefaultName, &DefaultMap, &DefaultLocalMap,
                       &DefaultHost, &DefaultPortal, &DefaultMapExt, &DefaultSaveExt})
        S->Empty();
}

// Parts equal to the defaults are left out where possible: a default host and port with map "M",
// option "A=1" and portal "P" give "M?A=1#P". A port of 7000 that isn't the default puts the host
// and ":7000/" in front.
FString FURL::String(UBOOL FullyQualified) const
{
    FString Result;
    if (!(Protocol == DefaultProtocol) || FullyQualified)
    {
        Result += Protocol;
        Result += ":";
        if (!(Host == DefaultHost))
            Result += "//";
    }
    if (!(Host == DefaultHost) || Port != DefaultServerGamePort)
    {
        Result += Host;
        if (Port != DefaultServerGamePort)
        {
            Result += ":";
            Result += appItoa(Port);
        }
        Result += "/";
    }
    if (Map.Len())
        Result += Map;
    for (INT i = 0; i < Options.Num(); i++)
    {
        Result += "?";
        Result += Options(i);
    }
    if (Portal.Len())
    {
        Result += "#";
        Result += Portal;
    }
    return Result;
}

void FURL::AddOption(const char* Str)
{
    // The key includes its '='; a bare word must match whole, terminator
    // included.
    const char* Equals = appStrchr(Str, '=');
    // "Name=Bob" compares 5 characters and so replaces "name=Al" in place, ignoring case. "LOAD"
    // also compares 5, the last being the terminator, so it leaves "LOADED" and "LOAD=1" alone.
    const INT KeyLen = Equals ? (INT)(Equals - Str) + 1 : appStrlen(Str) + 1;
    for (INT i = 0; i < Options.Num(); i++)
    {
        if (appStrnicmp(*Options(i), Str, KeyLen) == 0)
        {
            Options(i) = Str;
            return;
        }
    }
    Options.AddItem(FString(Str));
}

// Returns a pointer into the stored option, so it must not be kept across changes to Options. The
// first prefix match wins: on "Name=Bob", "Name=" yields "Bob" but "Name" yields "=Bob".
const char* FURL::GetOption(const char* Match, const char* Default) const
{
    const INT Len = appStrlen(Match);
    for (INT i = 0; i < Options.Num(); i++)
        if (appStrnicmp(*Options(i), Match, Len) == 0)
            return *Options(i) + Len;
    return Default;
}

UBOOL FURL::HasOption(const char* Test) const
{
    for (INT i = 0; i < Options.Num(); i++)
        if (Options(i) == Test)
            return 1;
    return 0;
}

UBOOL FURL::IsInternal() const
{
    return Protocol == DefaultProtocol;
}

UBOOL FURL::IsLocalInternal() const
{
    return IsInternal() && Host.Len() == 0;
}

void FURL::LoadURLConfig(const char* Section, const char* Filename)
{
    if (!GConfig)
        return;
    // Every entry whole, however large the section.
    FConfigSection* Entries = GConfig->GetSectionPrivate(Section, 0, 1, Filename);
    if (!Entries)
        return;
    TArray<FString> Pairs;
    for (FConfigSection::TConstIterator It(*Entries); It; ++It)
        Pairs.AddItem(It.Key() + "=" + It.Value());
    // Going through AddOption makes a configured key replace an option already held, and the last
    // of repeated keys win.
    for (INT i = 0; i < Pairs.Num(); i++)
        AddOption(*Pairs(i));
}

UBOOL HasControlCharacter(const char* Text)
{
    // The cast keeps bytes from 0x80 up from turning negative where char is signed and counting as
    // control characters.
    for (; *Text; Text++)
        if ((BYTE)*Text < 0x20)
            return 1;
    return 0;
}

void FURL::SaveURLConfig(const char* Section, const char* Item, const char* Filename) const
{
    if (!GConfig)
        return;
    for (INT i = 0; i < Options.Num(); i++)
    {
        const INT Equals = Options(i).InStr("=");
        if (Equals == INDEX_NONE)
            continue;
        // Item is compared without the '=': for "Name", the option "Name=Bob" is written as key
        // "Name" with value "Bob". Options without an '=' are skipped.
        const FString Key = Options(i).Left(Equals);
        if (Key == Item)
            GConfig->SetString(Section, *Key, *Options(i).Mid(Equals + 1), Filename);
    }
}

FArchive& operator<<(FArchive& Ar, FURL& U)
{
    // The order of these fields is the stored format. The client port is present only from
    // licensee version 20 on; loading older data sets it to 0.
    Ar << U.Protocol << U.Host << U.Map << U.Portal << U.Options;
    Ar << U.Port << U.Valid;
    if (Ar.LicenseeVersion >= 20)
        Ar << U.ClientPort;
    else if (Ar.IsLoading())
        U.ClientPort = 0;
    return Ar;
}
