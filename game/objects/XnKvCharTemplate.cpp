#include "game/objects/XnKvCharTemplate.h"

#include <climits>
#include <cstdarg>
#include <cstdint>

#include "core/XnObj.h"
#include "core/FOutputDevice.h"
#include "core/XnPSX2.h"
#include "core/XnParse.h"
#include "engine/XnGame.h"
#include "engine/FTextFile.h"
#include "script/XnLinker.h"

const char C_szPersonality[PERSO_MAX][16] = {"Coward=", "DeskJockey=", "Normal=", "Hardened=", "SuicideBomber=",
                                             "PSniper="};
const char C_szSkills[SKILL_MAX][16] = {"Assault=", "Demolitions=", "Electronics=", "SSniper=",
                                        "Stealth=", "SelfControl=", "Leadership=",  "Observation="};

UClass* const KV_NO_WEAPON = reinterpret_cast<UClass*>(~(uintptr_t)0);

namespace
{
const char NoWeaponName[] = "None.None";

bool IsScanBlank(char C)
{
    return C == ' ' || C == '\t' || C == '\n' || C == '\v' || C == '\f' || C == '\r';
}

// A weapon, grenade or event line as "%0<Width>d, %s" reads it: a number of
// at most Width characters (sign included), a comma right after it, blanks,
// a word. Answers how many of the two were read; a word too long for
// Name (NAME_BUFFER - 1 characters) is not read and sets bTooLong.
INT ScanItem(const char* Line, INT Width, INT& Number, char* Name, UBOOL& bTooLong)
{
    bTooLong = 0;
    const char* P = Line;
    while (IsScanBlank(*P))
        P++;
    INT Used = 0;
    const bool bNegative = *P == '-';
    if ((*P == '-' || *P == '+') && Used < Width)
    {
        P++;
        Used++;
    }
    INT Digits = 0, Value = 0;
    for (; Used < Width && *P >= '0' && *P <= '9'; P++, Used++, Digits++)
        Value = Value * 10 + (*P - '0');
    if (!Digits)
        return 0;
    Number = bNegative ? -Value : Value;
    if (*P != ',')
        return 1;
    P++;
    while (IsScanBlank(*P))
        P++;
    INT Length = 0;
    while (P[Length] && !IsScanBlank(P[Length]))
        Length++;
    if (!Length)
        return 1;
    if (Length >= FKvCharTemplate::NAME_BUFFER)
    {
        bTooLong = 1;
        return 1;
    }
    appMemcpy(Name, P, Length);
    Name[Length] = 0;
    return 2;
}

// A class path: words of letters, digits and underscores joined by single
// dots, at least two. Anything else names no class (and loading it would
// make a package of a generated name each time).
bool IsClassPath(const char* Name)
{
    INT Words = 0, Length = 0;
    for (const char* C = Name;; C++)
    {
        if (*C == '.' || !*C)
        {
            if (!Length)
                return false;
            Words++;
            Length = 0;
            if (!*C)
                return Words >= 2;
            continue;
        }
        const bool Word = (*C >= 'a' && *C <= 'z') || (*C >= 'A' && *C <= 'Z') || (*C >= '0' && *C <= '9') ||
                          *C == '_';
        if (!Word)
            return false;
        Length++;
    }
}

// Adds Value to Sum (kept within an INT) and makes Value the sum so far.
void RunningSum(INT& Value, SQWORD& Sum)
{
    Sum += Value;
    Sum = Sum > INT_MAX ? INT_MAX : Sum < INT_MIN ? INT_MIN : Sum;
    Value = (INT)Sum;
}

// The preloaded file of the template called Name, rewound; null when none.
FTextFile* FindTemplateFile(const char* Name)
{
    const FString Path = FString("..\\Template\\") + (Name ? Name : "") + ".tpt";
    for (FTextFile* File : readkao())
        if (File && appStricmp(*File->getfilename(), *Path) == 0)
        {
            File->ReadPos = *File->Text;
            return File;
        }
    return nullptr;
}

// Reads the file on from its read position, as the template format lays
// it out.
class FTemplateReader
{
public:
    FTemplateReader(FTextFile& InFile, const FString& InName, UBOOL bInQuiet = 0)
        : File(InFile), Name(InName), bQuiet(bInQuiet)
    {
    }

    // The value of the next line that holds Key; 0 when none does (the rest
    // of the text is then read).
    INT Key(const char* Match)
    {
        char Line[FKvCharTemplate::KEY_LINE];
        INT Value = 0;
        while (ParseLine(&File.ReadPos, Line, sizeof(Line), 0))
            if (Parse(Line, Match, Value))
                return Value;
        return 0;
    }

    // The next line that holds more than blanks once its comment is gone;
    // false at the end of the text.
    UBOOL Item(char* Line)
    {
        while (ParseLine(&File.ReadPos, Line, FKvCharTemplate::ITEM_LINE, 0))
            for (const char* C = Line; *C; C++)
                if (*C != ' ' && *C != '\t')
                    return 1;
        return 0;
    }

    // The "Version=" and "Type=" lines, then the pawn lines of old files;
    // answers the version.
    INT Head()
    {
        const INT Version = Key("Version=");
        File.ReadString("Type=");
        if (Version < 8)
        {
            char Line[FKvCharTemplate::ITEM_LINE];
            const INT Pawns = Key("NbOfPawn=");
            for (INT i = 0; i < Pawns && Item(Line); i++)
            {
            }
        }
        return Version;
    }

    // Reads Count lines of "chance, name" (fewer when the text ends first)
    // and hands each well-formed one to Add; reports the others.
    template <class F>
    void Entries(INT Count, INT Width, F Add)
    {
        char Line[FKvCharTemplate::ITEM_LINE];
        for (INT i = 0; i < Count && Item(Line); i++)
        {
            INT Number = 0;
            char Word[FKvCharTemplate::NAME_BUFFER];
            UBOOL bTooLong = 0;
            if (ScanItem(Line, Width, Number, Word, bTooLong) == 2)
                Add(Number, Word);
            else if (bTooLong)
                Report("A name in template %s is longer than %i characters: \"%s\"", *Name,
                       FKvCharTemplate::NAME_BUFFER - 1, Line);
            else
                Report("Line \"%s\" in template %s is not a number, a comma and a name", Line, *Name);
        }
    }

    void Report(const char* Fmt, ...) XN_PRINTF(2, 3)
    {
        if (bQuiet)
            return;
        char Text[2048];
        va_list Args;
        va_start(Args, Fmt);
        appVsnprintf(Text, sizeof(Text), Fmt, Args);
        va_end(Args);
        appMsgf(0, "%s", Text);
        // The console has no message box here: the log has it, once a file.
        if (!File.bReported)
            GLog->Logf("%s", Text);
    }

    FTextFile& File;
    const FString& Name;
    // Reads without reporting.
    UBOOL bQuiet;
};

FString DrawClass(const TArray<STRandClass>& List)
{
    const INT Draw = appRand() % 100;
    for (const STRandClass& Entry : List)
        if (Entry.m_iChance > Draw)
        {
            if (!Entry.m_pClass || Entry.m_pClass == KV_NO_WEAPON || !Entry.m_pClass->GetOuter())
                return FString();
            return FString::Printf("%s.%s", Entry.m_pClass->GetOuter()->GetName(), Entry.m_pClass->GetName());
        }
    return FString();
}

UBOOL EventAt(const TArray<TriggerEvent>& Events, FName& Event, UBOOL& Flag, INT Index)
{
    if (Index < 0 || Index >= Events.Num())
        return 0;
    Event = FName(Events(Index).m_szEventName, FNAME_Add);
    Flag = Events(Index).m_bFlag;
    return 1;
}
} // namespace

FKvCharTemplate::~FKvCharTemplate()
{
    for (char* Tag : m_aTags)
        delete[] Tag;
}

void FKvCharTemplate::CleanWeaponName(char* Name)
{
    static const char Prefix[] = "Kv3rdWeapons.";
    constexpr INT PrefixLength = sizeof(Prefix) - 1;
    if (!Name || !appStrstr(Name, Prefix))
        return;
    char* Rest = Name + PrefixLength;
    static const struct
    {
        const char* Word;
        INT Cut;
    } Words[] = {{"Normal", 6}, {"Silenced", 8}, {"CMag", 4}, {"Buck", 4}, {"Slug", 4}};
    for (const auto& Word : Words)
        if (appStrstr(Rest, Word.Word))
        {
            // The word's length from the remainder's start, as old files
            // wrote it right after the prefix.
            appMemmove(Rest, Rest + Word.Cut, appStrlen(Rest + Word.Cut) + 1);
            return;
        }
}

UBOOL FKvCharTemplate::Init(const char* Name)
{
    m_szName = Name ? Name : "";
    FTextFile* File = FindTemplateFile(Name);
    if (!File)
        return 0;
    FTemplateReader Reader(*File, m_szName);
    m_iVersion = Reader.Head();

    auto ReadClasses = [&](TArray<STRandClass>& List, const char* CountKey) {
        Reader.Entries(Reader.Key(CountKey), 3, [&](INT Chance, char* ClassName) {
            if (m_iVersion < 7)
                CleanWeaponName(ClassName);
            UClass* Class = KV_NO_WEAPON;
            if (appStrcmp(ClassName, NoWeaponName) != 0)
            {
                Class = IsClassPath(ClassName) ? Cast<UClass>(UObject::StaticLoadObject(
                                                     UClass::StaticClass(), nullptr, ClassName, nullptr, LOAD_Quiet, nullptr))
                                               : nullptr;
                if (!Class)
                {
                    Reader.Report("Class %s in template %s doesn't exist.", ClassName, *m_szName);
                    return;
                }
            }
            List.AddItem(STRandClass{Chance, Class});
        });
    };
    ReadClasses(m_aWeapons, "NbOfWeapon=");
    ReadClasses(m_aGrenades, "NbOfGrenade=");

    if (m_iVersion >= 6)
    {
        char Line[ITEM_LINE];
        const INT Tags = Reader.Key("NbOfTag=");
        for (INT i = 0; i < Tags && Reader.Item(Line); i++)
        {
            char* Tag = new char[TAG_BUFFER];
            appStrncpy(Tag, Line, TAG_BUFFER);
            m_aTags.AddItem(Tag);
        }
        for (TArray<TriggerEvent>* Events : {&m_aSeePlayerEvents, &m_aHearPlayerEvents})
            Reader.Entries(Reader.Key(Events == &m_aSeePlayerEvents ? "NbOfSeePlayerEvent=" : "NbOfHearPlayerEvent="),
                           1, [&](INT Digit, char* Event) {
                               TriggerEvent Entry;
                               appStrncpy(Entry.m_szEventName, Event, sizeof(Entry.m_szEventName));
                               Entry.m_bFlag = Digit == 1;
                               Events->AddItem(Entry);
                           });
    }

    for (INT i = 0; i < PERSO_MAX; i++)
        m_aiPersonality[i] = Reader.Key(C_szPersonality[i]);
    m_iRndVariation = Reader.Key("RndVariation=");
    for (INT i = 0; i < SKILL_MAX; i++)
        m_aiSkills[i] = Reader.Key(C_szSkills[i]);
    m_iFlashlight = Reader.Key("Flashlight=");
    m_iGasMask = Reader.Key("GasMask=");

    SQWORD Weapons = 0, Grenades = 0, Personality = 0;
    for (STRandClass& Entry : m_aWeapons)
        RunningSum(Entry.m_iChance, Weapons);
    if (Weapons != 100)
        Reader.Report("Total weapon chance is %d%% in template %s", (INT)Weapons, *m_szName);
    for (STRandClass& Entry : m_aGrenades)
        RunningSum(Entry.m_iChance, Grenades);
    if (Grenades != 100)
        Reader.Report("Total grenade chance is %d%% in template %s", (INT)Grenades, *m_szName);
    for (INT& Chance : m_aiPersonality)
        RunningSum(Chance, Personality);
    if (Personality != 100)
        Reader.Report("Total personality chance is %d%% in template %s", (INT)Personality, *m_szName);
    File->bReported = 1;
    return 1;
}

FString FKvCharTemplate::GetWeapon() const
{
    return DrawClass(m_aWeapons);
}

FString FKvCharTemplate::GetGrenade() const
{
    return DrawClass(m_aGrenades);
}

INT FKvCharTemplate::GetTerroristPersonality() const
{
    const INT Draw = appRand() % 100;
    for (INT i = 0; i < PERSO_MAX; i++)
        if (m_aiPersonality[i] > Draw)
            return i;
    return PERSO_Normal;
}

FLOAT FKvCharTemplate::GetSkill(INT Skill) const
{
    // A negative variation adds nothing (it would divide by zero at -1).
    const SQWORD Range = m_iRndVariation > 0 ? (SQWORD)m_iRndVariation + 1 : 1;
    const SQWORD Points = Skill >= 0 && Skill < SKILL_MAX ? m_aiSkills[Skill] : 0;
    return (FLOAT)(appRand() % Range + Points) / 100.0f;
}

FName FKvCharTemplate::GetEventTag(INT Index) const
{
    if (Index < 0 || Index >= m_aTags.Num())
        return FName(NAME_None);
    return FName(m_aTags(Index), FNAME_Add);
}

UBOOL FKvCharTemplate::GetSeePlayerEvent(FName& Event, UBOOL& Flag, INT Index) const
{
    return EventAt(m_aSeePlayerEvents, Event, Flag, Index);
}

UBOOL FKvCharTemplate::GetHearPlayerEvent(FName& Event, UBOOL& Flag, INT Index) const
{
    return EventAt(m_aHearPlayerEvents, Event, Flag, Index);
}

INT FKvCharTemplate::GetUsedWeaponList(const char* Name, TArray<FString>& Names)
{
    FTextFile* File = FindTemplateFile(Name);
    if (!File)
        return 0;
    const FString TemplateName(Name);
    // Init reports what is wrong in the file.
    FTemplateReader Reader(*File, TemplateName, 1);
    const INT Version = Reader.Head();
    for (const char* Key : {"NbOfWeapon=", "NbOfGrenade="})
    {
        const UBOOL bWeapons = Key[4] == 'W';
        Reader.Entries(Reader.Key(Key), 3, [&](INT, char* ClassName) {
            if (bWeapons && Version < 7)
                CleanWeaponName(ClassName);
            if (appStrcmp(ClassName, NoWeaponName) == 0)
                return;
            for (const FString& Known : Names)
                if (appStricmp(*Known, ClassName) == 0)
                    return;
            Names.AddItem(FString(ClassName));
        });
    }
    return Reader.Key("GasMask=");
}
