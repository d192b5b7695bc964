#pragma once

#include <string>

// The plug-in bundle ("…/Name.vst") that holds the editor's images and the
// factory patches under Contents/Resources, found from the library's own
// real path once per process.
class BundleLocation
{
public:
    // Empty when the bundle could not be found. The first call says on
    // standard error what is missing.
    static std::string path();
    // The same without a word: for the plug-in's own use, where a missing
    // bundle leaves out only what it holds.
    static std::string quietPath();
    static std::string resourcesPath();
    // False when the resources folder is not there: no image or factory
    // patch can load.
    static bool hasResources();
    // The library path cut at its last "/" three times; empty when there
    // are too few.
    static std::string fromLibraryPath(const std::string& libraryPath);
    // Points every later lookup at path (tests and tools without a bundle).
    static void setPath(const std::string& path);
};
