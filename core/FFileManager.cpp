/*
 * Reports file opening before start-up to GError and answers null; GFileManager starts on this
 * manager, so it is never null at first use.
 */
#include "core/FFileManager.h"

#include "core/FOutputDevice.h"

FArchive* FFileManagerError::CreateFileReader(const char*, DWORD, FOutputDevice*)
{
    GError->Logf("Called FFileManagerError::CreateFileReader");
    return nullptr;
}

FArchive* FFileManagerError::CreateFileWriter(const char*, DWORD, FOutputDevice*)
{
    GError->Logf("Called FFileManagerError::CreateFileWriter");
    return nullptr;
}

namespace
{
// Constant initialisation makes it ready before other static objects' constructors run.
constinit TStaticInstance<FFileManagerError> FileManagerError;
} // namespace

FFileManager* GFileManager = &FileManagerError.Value;
FFileManager* (*GGetMemFileManager)() = nullptr;
