/*
 * Emulates memory cards on top of host directories, each with a state file and a directory of the
 * card's files. A library call just records its arguments in the single request GRequest; the work
 * happens inside sceMcSync, which runs Execute and hands back the result. Open files sit in
 * GMcFiles, whose index is the descriptor the program sees. The McHost functions insert, remove
 * and alter cards from outside and can make reads or writes fail. Whenever a card leaves or is
 * erased, LoseFiles must close its files first, because reads, writes and seeks do not check the
 * card again.
 */
#include "console/MemoryCard.h"

#include "console/HostPath.h"
#include "console/KeptState.h"
#include "console/host/HostFiles.h"
#include "console/host/MemoryCardHost.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Deepest directory nesting walked on a card.
enum { MAX_DEPTH = 32 };
// Write requests remembered for inspection.
enum { WRITE_LOG_SIZE = 4096 };

// One port's card. Dir outlives a removal, so the same card can be put back without naming its
// directory again.
struct FCard
{
    char Dir[PATH_MAX];  // canonical card directory; empty while the port never held a card
    INT Root = -1;       // root handle (HostRootOpen) of the directory of the card's files
    INT Inserted = 0;
    INT Formatted = 0;
    INT Type = 0;
    INT Capacity = 0;  // clusters
    bool Seen = false; // reported by sceMcGetInfo since it was inserted
    // Counts down per request: 2 lets two more writes through and fails those after them until the
    // limit is set anew.
    INT FailAfter = 0; // write requests still allowed to succeed; -1 for no limit
    INT FailReadsAfter = 0; // the same for read requests
};

// An open card file. Used with HostFd at -1 means the card went away; the slot stays taken until
// the program closes it.
struct FMcFile
{
    INT Used;
    INT HostFd; // the host file library's descriptor; -1 once the card went away
    INT Port;
};

// The one outstanding request. Names are copied in, but Buffer, Data and the result pointers
// belong to the caller and must stay valid until sceMcSync reports the end, since they are used
// then.
struct FRequest
{
    INT Active;
    INT Func;
    INT Port;
    INT Fd;
    char Name[HOST_NAME_SIZE];
    char NewName[HOST_NAME_SIZE];
    INT Mode;
    void* Buffer;
    const void* Data;
    INT Size;
    INT Offset;
    INT* Type;
    INT* Free;
    INT* Format;
    // Checks that sceMcSync still answers with "running" before it does the work.
    INT ChecksLeft;
};

// The card library lives outside the engine's restart.
XN_KEPT FCard GCards[MC_PORTS];
XN_KEPT FMcFile GMcFiles[MC_MAX_FILES];
// One request at a time serves both ports; Active tells whether it is taken.
XN_KEPT FRequest GRequest;
XN_KEPT INT GLatency;
XN_KEPT INT GWriteLog[WRITE_LOG_SIZE];
// Counts the writes past the end of the log too, so it can exceed WRITE_LOG_SIZE.
XN_KEPT INT GWriteCount;

bool ValidPort(INT Port)
{
    return Port >= 0 && Port < MC_PORTS;
}

bool JoinPath(char (&Out)[PATH_MAX], const char* Dir, const char* Name)
{
    // snprintf returns the length the whole path needs, so a result equal to the buffer size
    // already means it was cut.
    return std::snprintf(Out, sizeof(Out), "%s/%s", Dir, Name) < (int)sizeof(Out);
}

/*-----------------------------------------------------------------------------
	State file.
-----------------------------------------------------------------------------*/

void DefaultState(FCard& Card)
{
    // A new card is inserted but unformatted, so the program has to format it before it can use
    // files.
    Card.Inserted = 1;
    Card.Formatted = 0;
    Card.Type = sceMcTypePS2;
    Card.Capacity = MC_DEFAULT_CAPACITY;
}

// Puts the reason a card cannot be used into Error (when given); false.
__attribute__((format(printf, 3, 4))) bool Refuse(char* Error, INT ErrorSize, const char* Format, ...)
{
    // Callers return this result directly, so a null Error loses the text but still reports the
    // failure.
    if (Error && ErrorSize > 0)
    {
        va_list Args;
        va_start(Args, Format);
        std::vsnprintf(Error, (size_t)ErrorSize, Format, Args);
        va_end(Args);
    }
    return false;
}

// Reads the values the state file holds; a value that makes no sense keeps
// its default, and a missing file gives a new card's state. False, with the
// reason in Error, when the file is there but is not a state file: not a
// regular file (a link, a device, a pipe, a directory), larger than any
// state file, or unreadable.
bool LoadState(FCard& Card, char* Error, INT ErrorSize)
{
    // Defaults come first, so a key that is missing or has a bad value keeps them.
    DefaultState(Card);
    char Path[PATH_MAX];
    if (!JoinPath(Path, Card.Dir, "state"))
        return Refuse(Error, ErrorSize, "the path of %s/state is too long", Card.Dir);
    std::string Text;
    const FHostFileRead Read = HostFileReadWhole(Path, MC_STATE_MAX, false, Text);
    if (Read.Result == HOSTREAD_Missing)
        return true;
    if (Read.Result != HOSTREAD_Done)
    {
        char Why[128];
        HostFileReadWhy(Read, MC_STATE_MAX, Why, sizeof(Why));
        return Refuse(Error, ErrorSize, "its state file %s %s", Path, Why);
    }
    size_t At = 0;
    while (At < Text.size())
    {
        size_t End = Text.find('\n', At);
        // The last line may lack its newline; At then passes the end and the loop stops.
        if (End == std::string::npos)
            End = Text.size();
        std::string Line = Text.substr(At, End - At);
        At = End + 1;
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
        const size_t Equals = Line.find('=');
        // A zero byte would end the number early for strtol and hide what follows it, so such a
        // line is skipped.
        if (Equals == std::string::npos || Line.find('\0') != std::string::npos)
            continue;
        const std::string Key = Line.substr(0, Equals);
        const char* Digits = Line.c_str() + Equals + 1;
        char* Stop = nullptr;
        errno = 0;
        const long Value = std::strtol(Digits, &Stop, 10);
        // Refuses an empty value, text after the number, overflow and negatives: "capacity=8000"
        // is taken, "capacity=8000x" is not.
        if (Stop == Digits || *Stop || errno || Value < 0 || Value > INT_MAX)
            continue;
        if (Key == "inserted" && Value <= 1)
            Card.Inserted = (INT)Value;
        else if (Key == "formatted" && Value <= 1)
            Card.Formatted = (INT)Value;
        else if (Key == "type" && (Value == sceMcTypePS1 || Value == sceMcTypePS2))
            Card.Type = (INT)Value;
        else if (Key == "capacity")
            Card.Capacity = (INT)Value;
    }
    return true;
}

// Writes the state file whole, replacing the old one in one step. The new
// file is made afresh: a link or a pipe left under its name is not followed.
bool SaveState(const FCard& Card)
{
    char Temp[PATH_MAX];
    if (!JoinPath(Temp, Card.Dir, "state.new"))
        return false;
    // O_EXCL below fails on a name that exists, so a leftover from an interrupted save has to go
    // first.
    if (unlink(Temp) != 0 && errno != ENOENT)
        return false;
    const int Fd = open(Temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    FILE* File = Fd >= 0 ? fdopen(Fd, "w") : nullptr;
    if (!File)
    {
        if (Fd >= 0)
        {
            // Without a FILE to own it, the descriptor must be closed here.
            close(Fd);
            unlink(Temp);
        }
        return false;
    }
    const bool Written = std::fprintf(File, "inserted=%d\nformatted=%d\ntype=%d\ncapacity=%d\n", Card.Inserted,
                                      Card.Formatted, Card.Type, Card.Capacity) > 0;
    // Buffered text may reach the file only at fclose, so its result counts as much as that of
    // fprintf.
    if (std::fclose(File) != 0 || !Written)
    {
        unlink(Temp);
        return false;
    }
    // The new file takes the old one's place in one step that reaches the
    // disk (HostPathRename), so a crash leaves one whole state file.
    const INT Dir = HostRootOpen(Card.Dir, nullptr, 0);
    // A failed open is carried on as a negative result, so both failures share the cleanup below.
    const INT Moved = Dir < 0 ? Dir : HostPathRename(Dir, "state.new", "state", true);
    HostRootClose(Dir);
    if (Moved != 0)
    {
        unlink(Temp);
        return false;
    }
    return true;
}

/*-----------------------------------------------------------------------------
	The card's files.
-----------------------------------------------------------------------------*/

INT ClustersOf(QWORD Bytes)
{
    // Rounds up: 0 bytes take no cluster, 1 byte takes one, and one byte more than a full cluster
    // takes two.
    const QWORD Clusters = (Bytes + MC_CLUSTER_SIZE - 1) / MC_CLUSTER_SIZE;
    return Clusters > INT_MAX ? INT_MAX : (INT)Clusters;
}

// Adds two counts that are not negative and stops at INT_MAX; the test subtracts so that it cannot
// overflow itself.
INT AddClusters(INT A, INT B)
{
    return A > INT_MAX - B ? INT_MAX : A + B;
}

// Calls Visit(DirFd, Name, Stat, Sub) for every entry of directory Fd (the
// descriptor is consumed), never following a link. Sub is an open descriptor
// of an entry that is a directory, for Visit to walk or close; -1 for other
// entries and below MAX_DEPTH.
template <typename F>
void ForEachEntry(int Fd, INT Depth, F&& Visit)
{
    // On success the stream owns Fd and closedir closes it; on failure Fd is still ours to close.
    DIR* Dir = fdopendir(Fd);
    if (!Dir)
    {
        close(Fd);
        return;
    }
    while (const dirent* Entry = readdir(Dir))
    {
        if (std::strcmp(Entry->d_name, ".") == 0 || std::strcmp(Entry->d_name, "..") == 0)
            continue;
        // An entry that cannot be examined, for example because it has just vanished, is passed
        // over.
        struct stat St;
        if (fstatat(dirfd(Dir), Entry->d_name, &St, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // O_NOFOLLOW covers the time since fstatat: if the directory has been replaced by a link,
        // the open fails and Sub is -1.
        const int Sub = S_ISDIR(St.st_mode) && Depth < MAX_DEPTH
                            ? openat(dirfd(Dir), Entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                            : -1;
        Visit(dirfd(Dir), Entry->d_name, St, Sub);
    }
    closedir(Dir);
}

// Clusters taken by what directory Fd holds (the descriptor is consumed).
INT UsedClusters(int Fd, INT Depth)
{
    INT Used = 0;
    ForEachEntry(Fd, Depth, [&](int, const char*, const struct stat& St, int Sub) {
        // A file costs its size in whole clusters and a directory one cluster plus its contents;
        // links and other entries cost nothing. Two files of one byte and an empty directory make
        // 3.
        if (S_ISREG(St.st_mode))
            Used = AddClusters(Used, ClustersOf(St.st_size > 0 ? (QWORD)St.st_size : 0));
        else if (S_ISDIR(St.st_mode))
            Used = AddClusters(Used, 1);
        // The inner call consumes Sub, so it is not closed here.
        if (Sub >= 0)
            Used = AddClusters(Used, UsedClusters(Sub, Depth + 1));
    });
    return Used;
}

// Walks the whole card each time, so changes made to the directory from outside count too. A
// directory that cannot be opened counts as empty.
INT CardUsed(const FCard& Card)
{
    const int Fd = HostPathOpenDirectory(Card.Root, "");
    return Fd >= 0 ? UsedClusters(Fd, 0) : 0;
}

INT CardFree(const FCard& Card)
{
    // The capacity can be set below what the files already take; the free space is then 0, not
    // negative.
    const INT Free = Card.Capacity - CardUsed(Card);
    return Free > 0 ? Free : 0;
}

// Removes everything directory Fd holds (the descriptor is consumed).
void EraseTree(int Fd, INT Depth)
{
    ForEachEntry(Fd, Depth, [&](int DirFd, const char* Name, const struct stat& St, int Sub) {
        // The contents go first, because unlinkat with AT_REMOVEDIR removes only an empty
        // directory.
        if (Sub >= 0)
            EraseTree(Sub, Depth + 1);
        unlinkat(DirFd, Name, S_ISDIR(St.st_mode) ? AT_REMOVEDIR : 0);
    });
}

// The card files of Port lose their card: further use of them fails.
void LoseFiles(INT Port)
{
    // Used stays set, so FileOf answers sceMcResNoCard for the descriptor and its number is not
    // given to another file before DoClose frees it.
    for (FMcFile& File : GMcFiles)
    {
        if (File.Used && File.Port == Port && File.HostFd >= 0)
        {
            sceClose(File.HostFd);
            File.HostFd = -1;
        }
    }
}

// Empties the card and records whether it is formatted afterwards; formatting and unformatting
// differ only in that flag.
void EraseCard(INT Port, INT Formatted)
{
    FCard& Card = GCards[Port];
    LoseFiles(Port);
    const int Fd = HostPathOpenDirectory(Card.Root, "");
    if (Fd >= 0)
        EraseTree(Fd, 0);
    Card.Formatted = Formatted;
    SaveState(Card);
}

bool Present(INT Port)
{
    // A card that was taken out keeps its directory, so Inserted has to be tested as well.
    return ValidPort(Port) && GCards[Port].Dir[0] && GCards[Port].Inserted;
}

// 0 when the port's card can be used for files, else the error.
INT CardReady(INT Port)
{
    // A missing card is reported before a missing format.
    if (!Present(Port))
        return sceMcResNoCard;
    return GCards[Port].Formatted ? sceMcResSucceed : sceMcResNoFormat;
}

/*-----------------------------------------------------------------------------
	Requests.
-----------------------------------------------------------------------------*/

INT DoGetInfo()
{
    // Without a card the caller still gets defined values: no card type, no free space and no
    // format.
    const INT Port = GRequest.Port;
    INT Type = sceMcTypeNoCard, Free = 0, Format = 0, Result;
    if (!Present(Port))
    {
        // Forgetting the card here makes it count as new when it comes back.
        if (ValidPort(Port))
            GCards[Port].Seen = false;
        Result = sceMcResNoCard;
    }
    else
    {
        FCard& Card = GCards[Port];
        Type = Card.Type;
        Format = Card.Formatted;
        Free = Card.Formatted ? CardFree(Card) : 0;
        // The first query after an insertion reports the change, or the missing format; the next
        // one succeeds. For a formatted card that is sceMcResChangedCard, then sceMcResSucceed. An
        // unformatted card also succeeds the second time, and Format tells its condition.
        Result = Card.Seen ? sceMcResSucceed : (Card.Formatted ? sceMcResChangedCard : sceMcResNoFormat);
        Card.Seen = true;
    }
    // Each result pointer may be null when the caller does not want the value.
    if (GRequest.Type)
        *GRequest.Type = Type;
    if (GRequest.Free)
        *GRequest.Free = Free;
    if (GRequest.Format)
        *GRequest.Format = Format;
    return Result;
}

INT DoOpen()
{
    const INT Port = GRequest.Port;
    // The checks run when the request is carried out, so a card removed after the call was made is
    // noticed.
    if (const INT Error = CardReady(Port))
        return Error;
    // Creating a file opens it for writing, even without the write bit.
    INT Mode = GRequest.Mode;
    if (Mode & SCE_CREAT)
        Mode |= SCE_WRONLY;
    // A mode with neither the read nor the write bit is refused.
    if ((Mode & SCE_RDWR) == 0)
        return sceMcResDeniedPermit;
    // Without creating, only an existing file opens.
    FHostEntry Entry;
    const INT Found = HostPathStat(GCards[Port].Root, GRequest.Name, Entry);
    // With SCE_CREAT a missing name is fine, and an entry that is not a file falls through to the
    // next test; without it, both mean there is no such entry.
    if ((Found != 0 && (Found != -ENOENT || !(Mode & SCE_CREAT))) ||
        (Found == 0 && Entry.Kind != HOSTENTRY_File && !(Mode & SCE_CREAT)))
        return sceMcResNoEntry;
    // Only a card file opens: never a pipe or a device put among its files.
    if (Found == 0 && Entry.Kind != HOSTENTRY_File)
        return sceMcResDeniedPermit;
    INT Slot = 0;
    // The lowest free slot becomes the descriptor. It is found before the host file is opened, so
    // a full table leaves nothing to close.
    while (Slot < MC_MAX_FILES && GMcFiles[Slot].Used)
        Slot++;
    if (Slot == MC_MAX_FILES)
        return sceMcResUpLimitHandle;
    // Mode bits other than access and create are not passed on.
    const INT HostFd = HostFileIoOpenIn(GCards[Port].Root, GRequest.Name, Mode & (SCE_RDWR | SCE_CREAT));
    if (HostFd < 0)
        return HostFd == -ENOENT ? sceMcResNoEntry : sceMcResDeniedPermit;
    GMcFiles[Slot] = {1, HostFd, Port};
    return Slot;
}

// The open file of descriptor Fd, or null with the error in Error.
FMcFile* FileOf(INT Fd, INT& Error)
{
    // A descriptor that is not open and one whose card went away give different errors, and the
    // callers return them as they are.
    if (Fd < 0 || Fd >= MC_MAX_FILES || !GMcFiles[Fd].Used)
    {
        Error = sceMcResDeniedPermit;
        return nullptr;
    }
    if (GMcFiles[Fd].HostFd < 0)
    {
        Error = sceMcResNoCard;
        return nullptr;
    }
    return &GMcFiles[Fd];
}

INT DoClose()
{
    const INT Fd = GRequest.Fd;
    if (Fd < 0 || Fd >= MC_MAX_FILES || !GMcFiles[Fd].Used)
        return sceMcResDeniedPermit;
    FMcFile& File = GMcFiles[Fd];
    // Taken out before the slot is cleared. The slot becomes free even when the card is gone or
    // the host close fails, so the program need not close it twice.
    const INT HostFd = File.HostFd;
    File = {};
    if (HostFd < 0)
        return sceMcResNoCard;
    return sceClose(HostFd) == 0 ? sceMcResSucceed : sceMcResFailIo;
}

INT DoRead()
{
    INT Error = 0;
    FMcFile* File = FileOf(GRequest.Fd, Error);
    if (!File)
        return Error;
    // Bad arguments are refused before the failure countdown, so they do not use it up. A null
    // buffer is accepted for a size of 0.
    if (GRequest.Size < 0 || (GRequest.Size > 0 && !GRequest.Buffer))
        return sceMcResDeniedPermit;
    FCard& Card = GCards[File->Port];
    // 0 fails this read and later ones, and -1 passes both tests without being changed.
    if (Card.FailReadsAfter == 0)
        return sceMcResFailIo;
    if (Card.FailReadsAfter > 0)
        Card.FailReadsAfter--;
    const INT Got = sceRead(File->HostFd, GRequest.Buffer, GRequest.Size);
    return Got >= 0 ? Got : sceMcResFailIo;
}

INT DoWrite()
{
    INT Error = 0;
    FMcFile* File = FileOf(GRequest.Fd, Error);
    if (!File)
        return Error;
    const INT Size = GRequest.Size;
    if (Size < 0 || (Size > 0 && !GRequest.Data))
        return sceMcResDeniedPermit;
    // Logged before any failure is decided, so the log also shows writes that fail below.
    if (GWriteCount < WRITE_LOG_SIZE)
        GWriteLog[GWriteCount] = Size;
    // Stops at INT_MAX instead of overflowing.
    GWriteCount += GWriteCount < INT_MAX ? 1 : 0;

    FCard& Card = GCards[File->Port];
    if (Card.FailAfter == 0)
        return sceMcResFailIo;
    if (Card.FailAfter > 0)
        Card.FailAfter--;

    // Room for the clusters the file grows by.
    const INT Pos = sceLseek(File->HostFd, 0, SCE_SEEK_CUR);
    const INT End = sceLseek(File->HostFd, 0, SCE_SEEK_END);
    if (Pos < 0 || End < 0 || sceLseek(File->HostFd, Pos, SCE_SEEK_SET) != Pos)
        return sceMcResFailIo;
    // Writing inside the file does not make it longer, so the old end stays when it lies further
    // out.
    const QWORD NewEnd = (QWORD)Pos + (QWORD)Size > (QWORD)End ? (QWORD)Pos + (QWORD)Size : (QWORD)End;
    // Positions are INT, so a file may not grow beyond what one can hold.
    if (NewEnd > INT_MAX)
        return sceMcResFullDevice;
    // Only the clusters added are charged. If clusters were 1024 bytes, 100 bytes appended to a
    // file of 1000 would take it from 1 cluster to 2 and need one free, while 10 more bytes would
    // need none. The test precedes the write, so a full card leaves the file unchanged.
    if (ClustersOf(NewEnd) - ClustersOf((QWORD)End) > CardFree(Card))
        return sceMcResFullDevice;

    const INT Put = sceWrite(File->HostFd, GRequest.Data, Size);
    // A short write counts as a failure, though part of the data may be in the file.
    return Put == Size ? Size : sceMcResFailIo;
}

INT DoSeek()
{
    INT Error = 0;
    FMcFile* File = FileOf(GRequest.Fd, Error);
    if (!File)
        return Error;
    // Offset and Mode go straight to the host file library, which decides what is a valid
    // position.
    const INT Pos = sceLseek(File->HostFd, GRequest.Offset, GRequest.Mode);
    return Pos >= 0 ? Pos : sceMcResDeniedPermit;
}

INT DoMkdir()
{
    const INT Port = GRequest.Port;
    if (const INT Error = CardReady(Port))
        return Error;
    const FCard& Card = GCards[Port];
    char Match[PATH_MAX];
    // Just -ENOENT means that the name is free; success and other errors both end here.
    if (HostPathMatch(Card.Root, GRequest.Name, Match, sizeof(Match)) != -ENOENT)
        return sceMcResNoEntry; // already there, or not a name on the card
    // A directory takes one cluster, as UsedClusters counts it.
    if (CardFree(Card) < 1)
        return sceMcResFullDevice;
    const INT Made = HostPathMakeDirectory(Card.Root, GRequest.Name);
    return Made == 0 ? sceMcResSucceed : Made == -ENOENT ? sceMcResNoEntry : sceMcResDeniedPermit;
}

INT DoDelete()
{
    const INT Port = GRequest.Port;
    if (const INT Error = CardReady(Port))
        return Error;
    const INT Root = GCards[Port].Root;
    char Match[PATH_MAX];
    // An empty match is the card's own top directory, which must not be deleted.
    if (HostPathMatch(Root, GRequest.Name, Match, sizeof(Match)) != 0 || !Match[0])
        return sceMcResNoEntry;
    // A file or a link goes at once; a directory only when it is empty.
    const INT Removed = HostPathRemoveFile(Root, GRequest.Name);
    // -EISDIR means that the name is a directory, and the code below tries again with the call for
    // those; other results are final.
    if (Removed != -EISDIR)
        return Removed == 0 ? sceMcResSucceed : Removed == -ENOENT ? sceMcResNoEntry : sceMcResDeniedPermit;
    const INT Error = HostPathRemoveDirectory(Root, GRequest.Name, false);
    if (Error == 0)
        return sceMcResSucceed;
    return Error == -ENOTEMPTY || Error == -EEXIST ? sceMcResNotEmpty : sceMcResDeniedPermit;
}

INT DoRename()
{
    const INT Port = GRequest.Port;
    if (const INT Error = CardReady(Port))
        return Error;
    const INT Root = GCards[Port].Root;
    FHostEntry Entry;
    char From[PATH_MAX], To[PATH_MAX];
    // Only files can be renamed; a directory is answered as if the name did not exist.
    if (HostPathStat(Root, GRequest.Name, Entry) != 0 || Entry.Kind != HOSTENTRY_File ||
        HostPathMatch(Root, GRequest.Name, From, sizeof(From)) != 0)
        return sceMcResNoEntry;
    const INT Target = HostPathMatch(Root, GRequest.NewName, To, sizeof(To));
    // Both names lead to the same entry, so there is nothing to move.
    if (Target == 0 && std::strcmp(From, To) == 0)
        return sceMcResSucceed;
    // A free name and an existing entry may both be the target; a path that cannot be resolved may
    // not.
    if (Target != 0 && Target != -ENOENT)
        return sceMcResNoEntry;
    const INT Moved = HostPathRename(Root, GRequest.Name, GRequest.NewName, true);
    return Moved == 0 ? sceMcResSucceed : Moved == -ENOENT ? sceMcResNoEntry : sceMcResDeniedPermit;
}

INT DoFormat(INT Formatted)
{
    const INT Port = GRequest.Port;
    // Asks just for a card, not for a formatted one, since an unformatted card is what formatting
    // is for.
    if (!Present(Port))
        return sceMcResNoCard;
    EraseCard(Port, Formatted);
    return sceMcResSucceed;
}

// Runs the recorded request to its end and returns its result, which is a count, a position or a
// descriptor for some requests and an error code for failures.
INT Execute()
{
    switch (GRequest.Func)
    {
    case sceMcFuncNoCardInfo: return DoGetInfo();
    case sceMcFuncNoOpen: return DoOpen();
    case sceMcFuncNoClose: return DoClose();
    case sceMcFuncNoRead: return DoRead();
    case sceMcFuncNoWrite: return DoWrite();
    case sceMcFuncNoSeek: return DoSeek();
    case sceMcFuncNoMkdir: return DoMkdir();
    case sceMcFuncNoDelete: return DoDelete();
    case sceMcFuncNoRename: return DoRename();
    case sceMcFuncNoFormat: return DoFormat(1);
    case sceMcFuncNoUnformat: return DoFormat(0);
    default: return sceMcResDeniedPermit;
    }
}

// Starts a request; the caller fills in its arguments. Null when another
// one is outstanding.
FRequest* Begin(INT Func)
{
    if (GRequest.Active)
        return nullptr;
    // Cleared whole, so no name or pointer of the previous request is left for this one.
    GRequest = {};
    GRequest.Active = 1;
    GRequest.Func = Func;
    // The latency is copied here, so changing it later does not affect a request already begun.
    GRequest.ChecksLeft = GLatency;
    return &GRequest;
}

// Checks a port and slot and copies a name for a request on a card.
bool CopyName(char (&Out)[HOST_NAME_SIZE], const char* Name)
{
    // A name too long is refused, not shortened, since a shortened one could match another file.
    if (!Name || std::strlen(Name) >= sizeof(Out))
        return false;
    std::memcpy(Out, Name, std::strlen(Name) + 1);
    return true;
}

// Begins a request that names a port. The return value tells whether it was accepted (0) or
// refused; how the operation itself went comes later from sceMcSync.
INT BeginOnCard(INT Func, INT Port, INT Slot, const char* Name = "", const char* NewName = "", INT Mode = 0)
{
    if (!ValidPort(Port) || Slot != 0)
        return sceMcResNoCard;
    char NameCopy[HOST_NAME_SIZE], NewCopy[HOST_NAME_SIZE];
    // Both names are checked before Begin, so a refusal here does not leave a request outstanding.
    if (!CopyName(NameCopy, Name) || !CopyName(NewCopy, NewName))
        return sceMcResNoEntry;
    FRequest* R = Begin(Func);
    if (!R)
        return sceMcRefusedBusy;
    R->Port = Port;
    R->Mode = Mode;
    std::memcpy(R->Name, NameCopy, sizeof(NameCopy));
    std::memcpy(R->NewName, NewCopy, sizeof(NewCopy));
    return 0;
}

FCard* HostCard(INT Port)
{
    // Unlike Present, this also finds a card that was taken out, so the host can still alter it.
    return ValidPort(Port) && GCards[Port].Dir[0] ? &GCards[Port] : nullptr;
}

} // namespace

/*-----------------------------------------------------------------------------
	The library.
-----------------------------------------------------------------------------*/

INT sceMcInit()
{
    // Drops an outstanding request without running it; open files stay open.
    GRequest = {};
    return 0;
}

INT sceMcGetInfo(INT Port, INT Slot, INT* Type, INT* Free, INT* Format)
{
    if (const INT Error = BeginOnCard(sceMcFuncNoCardInfo, Port, Slot))
        return Error;
    // Set after BeginOnCard, which clears the request. The values are written when sceMcSync runs
    // it.
    GRequest.Type = Type;
    GRequest.Free = Free;
    GRequest.Format = Format;
    return 0;
}

INT sceMcOpen(INT Port, INT Slot, const char* Name, INT Mode)
{
    return BeginOnCard(sceMcFuncNoOpen, Port, Slot, Name, "", Mode);
}

// Requests on a descriptor check nothing yet; a bad Fd shows up as the result from sceMcSync.
INT sceMcClose(INT Fd)
{
    FRequest* R = Begin(sceMcFuncNoClose);
    if (!R)
        return sceMcRefusedBusy;
    R->Fd = Fd;
    return 0;
}

INT sceMcRead(INT Fd, void* Buffer, INT Size)
{
    FRequest* R = Begin(sceMcFuncNoRead);
    if (!R)
        return sceMcRefusedBusy;
    R->Fd = Fd;
    R->Buffer = Buffer;
    R->Size = Size;
    return 0;
}

INT sceMcWrite(INT Fd, const void* Buffer, INT Size)
{
    FRequest* R = Begin(sceMcFuncNoWrite);
    if (!R)
        return sceMcRefusedBusy;
    R->Fd = Fd;
    R->Data = Buffer;
    R->Size = Size;
    return 0;
}

INT sceMcSeek(INT Fd, INT Offset, INT Mode)
{
    FRequest* R = Begin(sceMcFuncNoSeek);
    if (!R)
        return sceMcRefusedBusy;
    R->Fd = Fd;
    R->Offset = Offset;
    R->Mode = Mode;
    return 0;
}

INT sceMcMkdir(INT Port, INT Slot, const char* Name)
{
    return BeginOnCard(sceMcFuncNoMkdir, Port, Slot, Name);
}

INT sceMcDelete(INT Port, INT Slot, const char* Name)
{
    return BeginOnCard(sceMcFuncNoDelete, Port, Slot, Name);
}

INT sceMcRename(INT Port, INT Slot, const char* Name, const char* NewName)
{
    return BeginOnCard(sceMcFuncNoRename, Port, Slot, Name, NewName);
}

INT sceMcFormat(INT Port, INT Slot)
{
    return BeginOnCard(sceMcFuncNoFormat, Port, Slot);
}

INT sceMcUnformat(INT Port, INT Slot)
{
    return BeginOnCard(sceMcFuncNoUnformat, Port, Slot);
}

// Finishes the outstanding request or reports that it is still running. Cmd and Result are written
// just when the answer is sceMcExecFinish, and either may be null.
INT sceMcSync(INT Mode, INT* Cmd, INT* Result)
{
    if (!GRequest.Active)
        return sceMcExecIdle;
    // With a latency of 2, two polling calls answer sceMcExecRun and the third does the work.
    // Waiting skips the checks that are left.
    if (Mode != sceMcSyncWait && GRequest.ChecksLeft > 0)
    {
        GRequest.ChecksLeft--;
        return sceMcExecRun;
    }
    const INT Done = Execute();
    // Saved because the request is cleared next, which lets the program begin another one at once.
    const INT Func = GRequest.Func;
    GRequest = {};
    if (Cmd)
        *Cmd = Func;
    if (Result)
        *Result = Done;
    return sceMcExecFinish;
}

/*-----------------------------------------------------------------------------
	Host control.
-----------------------------------------------------------------------------*/

void McHostReset()
{
    // Files are closed before the roots of the cards they lie on.
    for (FMcFile& File : GMcFiles)
    {
        if (File.Used && File.HostFd >= 0)
            sceClose(File.HostFd);
        File = {};
    }
    for (FCard& Card : GCards)
    {
        HostRootClose(Card.Root);
        // Also forgets the directory, so the port counts as never having held a card. The card's
        // files and state on the disk are not touched.
        Card = {};
    }
    GRequest = {};
    GLatency = 0;
    GWriteCount = 0;
}

// Puts the card in directory CardDir into the port, or with null the card the port held last.
// Directories that are missing are made.
bool McHostInsert(INT Port, const char* CardDir, char* Error, INT ErrorSize)
{
    if (Error && ErrorSize > 0)
        Error[0] = 0;
    if (!ValidPort(Port))
        return Refuse(Error, ErrorSize, "port %d does not exist", (int)Port);
    FCard& Card = GCards[Port];
    char Dir[PATH_MAX];
    if (CardDir)
    {
        if (!*CardDir)
            return Refuse(Error, ErrorSize, "no directory given");
        // A directory that is already there is fine; whether the name really is a directory shows
        // when it is opened.
        if (mkdir(CardDir, 0777) != 0 && errno != EEXIST)
            return Refuse(Error, ErrorSize, "it cannot be made (%s)", std::strerror(errno));
        // Opened just to get the canonical path into Dir; the handle the card keeps is that of its
        // files directory, opened further down.
        const INT DirHandle = HostRootOpen(CardDir, Dir, sizeof(Dir));
        if (DirHandle < 0)
            return Refuse(Error, ErrorSize, "it cannot be opened as a directory (%s)", std::strerror(-DirHandle));
        HostRootClose(DirHandle);
    }
    else
    {
        if (!Card.Dir[0])
            return Refuse(Error, ErrorSize, "the port never held a card");
        std::memcpy(Dir, Card.Dir, sizeof(Dir));
    }
    // The card's files: a directory of its own, never a link (formatting
    // erases everything in it).
    char Files[PATH_MAX];
    struct stat St;
    if (!JoinPath(Files, Dir, "files"))
        return Refuse(Error, ErrorSize, "the path of %s/files is too long", Dir);
    if (mkdir(Files, 0777) != 0 && errno != EEXIST)
        return Refuse(Error, ErrorSize, "its files directory %s cannot be made (%s)", Files, std::strerror(errno));
    // lstat looks at the name itself, so a link to a directory is refused too.
    if (lstat(Files, &St) != 0 || !S_ISDIR(St.st_mode))
        return Refuse(Error, ErrorSize, "its files directory %s is not a directory", Files);
    // The state is read before anything changes: a card that cannot be
    // used leaves the port as it was.
    FCard New;
    std::memcpy(New.Dir, Dir, sizeof(Dir));
    if (!LoadState(New, Error, ErrorSize))
        return false;
    // The last step that can fail before the old card is let go.
    const INT Root = HostRootOpen(Files, nullptr, 0);
    if (Root < 0)
        return Refuse(Error, ErrorSize, "its files directory %s cannot be opened (%s)", Files, std::strerror(-Root));

    // The files open on the old card are lost even when the same card goes back in.
    LoseFiles(Port);
    // The failure limits belong to the port's use and pass to the next card; a port that never
    // held one starts with no limit.
    New.FailAfter = Card.Dir[0] ? Card.FailAfter : -1;
    New.FailReadsAfter = Card.Dir[0] ? Card.FailReadsAfter : -1;
    HostRootClose(Card.Root);
    // New has no root yet, so the handle is set after the copy.
    Card = New;
    Card.Root = Root;
    // The state file may still say that the card is out, as McHostRemove leaves it.
    Card.Inserted = 1;
    // Makes the next sceMcGetInfo report a change of card.
    Card.Seen = false;
    if (!SaveState(Card))
        return Refuse(Error, ErrorSize, "its state file %s/state cannot be written", Dir);
    return true;
}

void McHostRemove(INT Port)
{
    FCard* Card = HostCard(Port);
    if (!Card)
        return;
    // Files are closed first, so no descriptor still reaches a card that is out.
    LoseFiles(Port);
    Card->Inserted = 0;
    Card->Seen = false;
    SaveState(*Card);
}

bool McHostSwap(INT Port, const char* CardDir, char* Error, INT ErrorSize)
{
    char Why[PATH_MAX + 160];
    // Null means "put the last card back" to McHostInsert but is an error here, so it is caught
    // first and gets its own reason below.
    if (CardDir && McHostInsert(Port, CardDir, Why, sizeof(Why)))
        return true;
    if (!CardDir)
        std::snprintf(Why, sizeof(Why), "no directory given");
    // The present card has come out; the other cannot go in.
    McHostRemove(Port);
    std::fprintf(stderr, "Memory card: can't use the card directory %s: %s; port %d is left empty\n",
                 CardDir ? CardDir : "", Why, (int)Port);
    if (Error && ErrorSize > 0)
        std::snprintf(Error, (size_t)ErrorSize, "%s", Why);
    return false;
}

void McHostFormat(INT Port, bool Formatted)
{
    if (!HostCard(Port))
        return;
    // Erases the files either way, and works on a card that is out as well.
    EraseCard(Port, Formatted ? 1 : 0);
    // Unlike a format by the program itself, this is reported by the next sceMcGetInfo.
    GCards[Port].Seen = false;
}

void McHostSetType(INT Port, INT Type)
{
    if (FCard* Card = HostCard(Port))
    {
        Card->Type = Type;
        SaveState(*Card);
    }
}

void McHostSetCapacity(INT Port, INT Clusters)
{
    if (FCard* Card = HostCard(Port))
    {
        Card->Capacity = Clusters > 0 ? Clusters : 0;
        SaveState(*Card);
    }
}

void McHostMakeFull(INT Port)
{
    // With the capacity equal to what is used, CardFree gives 0. Deleting a file makes room again.
    if (FCard* Card = HostCard(Port))
        McHostSetCapacity(Port, CardUsed(*Card));
}

void McHostFailWrites(INT Port, INT Count)
{
    // A Count of 0 fails the next write, 3 lets three through first, and a negative one lifts the
    // limit.
    if (FCard* Card = HostCard(Port))
        Card->FailAfter = Count < 0 ? -1 : Count;
}

void McHostFailReads(INT Port, INT Count)
{
    if (FCard* Card = HostCard(Port))
        Card->FailReadsAfter = Count < 0 ? -1 : Count;
}

void McHostSetLatency(INT Checks)
{
    // Applies to requests begun from now on; 0 lets the first sceMcSync finish them.
    GLatency = Checks > 0 ? Checks : 0;
}

INT McHostFreeClusters(INT Port)
{
    // 0 stands for a full card as well as for a missing or unformatted one.
    return Present(Port) && GCards[Port].Formatted ? CardFree(GCards[Port]) : 0;
}

INT McHostOpenFiles()
{
    INT Count = 0;
    // A file whose card went away still counts until the program closes it.
    for (const FMcFile& File : GMcFiles)
        Count += File.Used ? 1 : 0;
    return Count;
}

// Copies the first sizes logged and returns how many writes were asked for, which may be more than
// were copied: after 5000 writes, a MaxCount of 10 copies 10 and returns 5000. A null Sizes just
// gets the count.
INT McHostWriteLog(INT* Sizes, INT MaxCount)
{
    const INT Kept = GWriteCount < WRITE_LOG_SIZE ? GWriteCount : WRITE_LOG_SIZE;
    for (INT i = 0; i < Kept && i < MaxCount && Sizes; i++)
        Sizes[i] = GWriteLog[i];
    return GWriteCount;
}

void McHostClearWriteLog()
{
    // The sizes stay in the array but are out of reach, and new writes overwrite them from the
    // start.
    GWriteCount = 0;
}
