/*
 * Packs a folder's files into one archive: the file contents end to end, then a directory of
 * names, offsets and sizes, then a five-word trailer. OmdPackFolder runs the whole path, with
 * OmdCollect reading the files into memory, OmdBuild laying them out as bytes, and the result
 * written to a temporary file that is renamed at the end. Failures come back as false with a
 * message in Error.
 */
#include "tools/OmdPack.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/FArchiveItem.h"
#include "core/FBufferArchive.h"

namespace fs = std::filesystem;

namespace
{
enum { MAX_ARCHIVE = 0x7FFFFFFF };
}

std::vector<BYTE> OmdBuild(const std::vector<FOmdEntry>& Entries)
{
    std::vector<BYTE> Out;
    size_t Total = 0;
    for (const FOmdEntry& Entry : Entries)
        Total += Entry.Data.size();
    Out.reserve(Total);
    TArray<FArchiveItem> Items;
    for (const FOmdEntry& Entry : Entries)
    {
        FArchiveItem& Item = *new (Items) FArchiveItem();
        Item.Name = Entry.Name.c_str();
        // Taken before the data is appended, so it is where this entry starts: sizes 10, 0 and 5
        // give offsets 0, 10 and 10, and the directory starts at 15.
        Item.Offset = (INT)Out.size();
        Item.Size = (INT)Entry.Data.size();
        Out.insert(Out.end(), Entry.Data.begin(), Entry.Data.end());
    }
    INT DirectoryOffset = (INT)Out.size();
    FBufferArchive Directory;
    Directory << Items;
    // The second word is how a reader finds the directory; the others are the same in every
    // archive.
    INT Trailer[5] = {(INT)0x9FE3C5A3, DirectoryOffset, 0, 2, 0};
    for (INT& Word : Trailer)
        Directory << Word;
    const BYTE* Bytes = (const BYTE*)Directory.Bytes.GetData();
    Out.insert(Out.end(), Bytes, Bytes + Directory.Bytes.Num());
    return Out;
}

bool OmdCollect(const char* Folder, std::vector<FOmdEntry>& Entries, std::string& Error,
                std::vector<std::string>* Warnings, const std::vector<std::string>& Leave)
{
    // Entries is emptied first; after a failure it may hold the files read so far.
    Entries.clear();
    std::error_code Code;
    const fs::path Root(Folder);
    std::vector<fs::path> Left;
    // Paths are compared in canonical form, so another spelling of the same file still matches.
    // The weak form also accepts a file that does not exist yet.
    for (const std::string& Path : Leave)
        Left.push_back(fs::weakly_canonical(Path, Code));
    uintmax_t Total = 0;
    // Each increment overwrites Code, so the loop stops on a failed step of the walk, not on an
    // error left by a call in its body. Linked folders are not entered by default.
    for (fs::recursive_directory_iterator It(Root, Code), End; !Code && It != End; It.increment(Code))
    {
        // A link could lead anywhere on the host: only what lies here is packed.
        if (It->is_symlink(Code))
        {
            if (Warnings)
                Warnings->push_back("skipped the link " + It->path().string());
            continue;
        }
        if (!It->is_regular_file(Code))
            continue;
        const fs::path Here = fs::weakly_canonical(It->path(), Code);
        if (std::find(Left.begin(), Left.end(), Here) != Left.end())
            continue;
        const fs::path Relative = It->path().lexically_relative(Root);
        std::string Name;
        // Parts are joined by backslashes on every host: sub/a.txt becomes sub\a.txt.
        for (const fs::path& Part : Relative)
            Name += (Name.empty() ? "" : "\\") + Part.string();
        std::ifstream In(It->path(), std::ios::binary);
        FOmdEntry Entry{Name, std::vector<BYTE>(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>())};
        // A file that could not be opened leaves the stream failed but not at its end.
        if (!In.good() && !In.eof())
        {
            Error = "cannot read " + It->path().string();
            return false;
        }
        Total += Entry.Data.size();
        // Half the INT range, 1,073,741,823 bytes, goes to file data; the rest is room for the
        // directory behind it.
        if (Total > MAX_ARCHIVE / 2)
        {
            Error = "files too large for one archive";
            return false;
        }
        Entries.push_back(std::move(Entry));
    }
    if (Code)
    {
        Error = "cannot read " + Root.string() + ": " + Code.message();
        return false;
    }
    // The walk's order is unspecified; sorting makes the same files give the same archive.
    std::sort(Entries.begin(), Entries.end(), [](const FOmdEntry& A, const FOmdEntry& B) { return A.Name < B.Name; });
    return true;
}

bool OmdPackFolder(const char* Folder, const char* Archive, std::string& Error, std::vector<std::string>* Warnings)
{
    // Placed beside the archive, so the rename stays within one folder. An existing archive stays
    // as it was until the new one is fully written.
    const std::string Temp = std::string(Archive) + ".part";
    std::vector<FOmdEntry> Entries;
    if (!OmdCollect(Folder, Entries, Error, Warnings, {Archive, Temp}))
        return false;
    const std::vector<BYTE> Bytes = OmdBuild(Entries);
    {
        std::ofstream Out(Temp, std::ios::binary | std::ios::trunc);
        Out.write((const char*)Bytes.data(), (std::streamsize)Bytes.size());
        // Closing flushes the last bytes, so a full disk may show only now; the test has to come
        // after it.
        Out.close();
        if (!Out)
        {
            std::error_code Ignored;
            fs::remove(Temp, Ignored);
            Error = std::string("cannot write ") + Archive;
            return false;
        }
    }
    std::error_code Code;
    fs::rename(Temp, Archive, Code);
    if (Code)
    {
        fs::remove(Temp, Code);
        Error = std::string("cannot write ") + Archive;
        return false;
    }
    return true;
}
