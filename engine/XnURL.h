// Travel addresses: protocol, host and port, map, options and portal, parsed
// from and printed to the text form "proto://host:port/map?opt=val#portal",
// with defaults read from the configuration section "URL".
#pragma once

#include "core/XnArchive.h"
#include "core/XnString.h"

enum ETravelType
{
    TRAVEL_Absolute = 0, // the text alone
    TRAVEL_Partial = 1,  // the base's options carried over
    TRAVEL_Relative = 2, // the base's address and options carried over
};

class FURL
{
public:
    FString Protocol;
    FString Host;
    INT Port;
    // Taken from the defaults or the base address; never parsed or printed.
    INT ClientPort;
    FString Map;
    // In order of addition: "key=value" or a bare word.
    TArray<FString> Options;
    FString Portal;
    // 0 after a parse failure.
    INT Valid;

    static FString DefaultProtocol;
    static FString DefaultProtocolDescription;
    static FString DefaultName;
    static FString DefaultMap;
    static FString DefaultLocalMap;
    static FString DefaultHost;
    static FString DefaultPortal;
    static FString DefaultMapExt;
    static FString DefaultSaveExt;
    static INT DefaultServerGamePort;
    static INT DefaultClientGamePort;

    // The default address naming Filename (the default map when null).
    explicit FURL(const char* Filename = nullptr);
    // Parses TextURL, taking parts of Base as Type says. A text that cannot
    // be parsed gives the default address with Valid 0.
    FURL(FURL* Base, const char* TextURL, ETravelType Type);

    // Reads the defaults from the section "URL" of the system file.
    static void StaticInit();
    // Empties the default texts.
    static void StaticExit();

    // The text form; parts equal to the defaults are left out unless
    // FullyQualified.
    FString String(UBOOL FullyQualified = 0) const;
    // Adds Str, replacing the first option with the same key (the text up to
    // and including the first '=', or the whole text for a bare word).
    void AddOption(const char* Str);
    // The text behind Match in the first option that begins with it; Default
    // when none does.
    const char* GetOption(const char* Match, const char* Default) const;
    // Whether some option equals Test entirely.
    UBOOL HasOption(const char* Test) const;
    UBOOL IsInternal() const;
    UBOOL IsLocalInternal() const;
    // Adds every entry of the configuration section as an option.
    void LoadURLConfig(const char* Section, const char* Filename = nullptr);
    // Writes the options whose key is Item into the configuration section.
    void SaveURLConfig(const char* Section, const char* Item, const char* Filename = nullptr) const;

    friend FArchive& operator<<(FArchive& Ar, FURL& U);

private:
    void SetDefaults(const char* Filename);
    void MakeInvalid();
};

// Whether the text holds a character below 0x20: such a value must not be
// written to a configuration file (it would add lines to it).
UBOOL HasControlCharacter(const char* Text);
