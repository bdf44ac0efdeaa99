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
// Built before any other static initialiser runs and never destroyed.
union FStaticFileManagerError
{
    FFileManagerError Value;
    constexpr FStaticFileManagerError() : Value() {}
    ~FStaticFileManagerError() {}
};
constinit FStaticFileManagerError FileManagerError;
} // namespace

FFileManager* GFileManager = &FileManagerError.Value;
