// Host control of the memory-card stand-in (console/MemoryCard.h), for tests,
// tools and the host entry: which card directory each port holds, inserting,
// removing, swapping and formatting cards from outside, making writes fail or
// the card full, and how long requests take.
//
// A card directory holds the card's files under "files" and its state in
// "state", text lines "key=value": "inserted" (0/1), "formatted" (0/1),
// "type" (1 a PS1 card, 2 a PS2 card) and "capacity" (clusters). Missing or
// unreadable values take the defaults of a new card: inserted, unformatted,
// type 2, MC_DEFAULT_CAPACITY clusters. A state file that is not a regular
// file of at most MC_STATE_MAX bytes (a link, a device, a pipe), or a
// "files" that is not a directory of its own, makes the card unusable.
#pragma once

#include "console/BaseTypes.h"

enum
{
    MC_DEFAULT_CAPACITY = 8000,
    MC_STATE_MAX = 4096,
};

// Forgets every card and the outstanding request, closes every card file,
// and sets the request time back to 0 checks.
void McHostReset();
// Puts the card of host directory CardDir (made when missing, with a new
// card's state) in Port, or, with null, the card the port held last. The
// library reports it as a newly seen card. False, with the reason in Error
// (when given) and the port as it was, when the card cannot be used.
bool McHostInsert(INT Port, const char* CardDir, char* Error = nullptr, INT ErrorSize = 0);
// Takes the card out: its state says not inserted, its open files are lost.
void McHostRemove(INT Port);
// Another card in place of the present one, with no request seeing the port
// empty between them. When the other card cannot be used, the present one
// still comes out: the port is left empty, which the standard error output
// says, and the answer is false with the reason in Error (when given).
bool McHostSwap(INT Port, const char* CardDir, char* Error = nullptr, INT ErrorSize = 0);
// Erases the card, formatted or not, as if done in another console: the
// library then reports it as a newly seen card.
void McHostFormat(INT Port, bool Formatted);
// The card's type as it reports it.
void McHostSetType(INT Port, INT Type);
// The card's capacity in clusters; McHostMakeFull sets it to what the card
// holds now, leaving no free cluster.
void McHostSetCapacity(INT Port, INT Clusters);
void McHostMakeFull(INT Port);
// After Count further write requests on the port succeed, every later one
// fails (sceMcResFailIo) without writing; a negative Count ends that.
void McHostFailWrites(INT Port, INT Count);
// The same for read requests: the card refuses them (sceMcResFailIo).
void McHostFailReads(INT Port, INT Count);
// A request answers sceMcExecRun to Checks checking syncs and finishes at the
// next one.
void McHostSetLatency(INT Checks);

// Free clusters of the port's card; 0 without a card.
INT McHostFreeClusters(INT Port);
// Card files open now.
INT McHostOpenFiles();
// The sizes of the write requests the cards received (failed ones too) since
// the last reset or clear, at most MaxCount of them into Sizes; answers how
// many there were.
INT McHostWriteLog(INT* Sizes, INT MaxCount);
void McHostClearWriteLog();
