// Writes disc archives (".omd"): the files' bytes one after the other, the
// directory (compact count; per item its name, offset, size and 0), then the
// 20-byte trailer: 0x9FE3C5A3, the directory's offset, 0, 2, 0.
#pragma once

#include <string>
#include <vector>

#include "core/CoreTypes.h"

struct FOmdEntry
{
    std::string Name; // archive path, e.g. "System\\psx2game.ini"
    std::vector<BYTE> Data;
};

// The archive holding Entries in the order given.
std::vector<BYTE> OmdBuild(const std::vector<FOmdEntry>& Entries);

// The entries for every regular file under Folder, named by their paths
// below it with "\" between the parts, sorted by name. Links are not
// followed: each is left out with a line in Warnings. Files whose paths are
// in Leave (the archive being written) are left out too. False with Error
// set when the folder cannot be read or holds a file too large for an
// archive.
bool OmdCollect(const char* Folder, std::vector<FOmdEntry>& Entries, std::string& Error,
                std::vector<std::string>* Warnings = nullptr, const std::vector<std::string>& Leave = {});

// Packs Folder into the archive file Archive, replacing it only once it is
// complete; never packs the archive itself. False with Error set on
// failure; what was left out is in Warnings.
bool OmdPackFolder(const char* Folder, const char* Archive, std::string& Error,
                   std::vector<std::string>* Warnings = nullptr);
