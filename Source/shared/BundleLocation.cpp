#include "Source/shared/BundleLocation.h"

#include "dsp/ForkSafe.h"
#include "dsp/Lasting.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <dlfcn.h>
#include <sys/stat.h>

namespace
{
ForkSafeMutex bundleMutex;
bool bundleKnown = false;
bool problemTold = true;
Lasting<std::string> bundleText;
std::string& bundlePath = *bundleText;
// What is missing, said once on standard error; the first line (when there
// is one) goes to standard output.
Lasting<std::string> problemText;
Lasting<std::string> problemLineText;

bool isDirectory(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A library reached through a symbolic link (how plug-ins are often put on
// a host's path) is cut where its file really lies.
std::string realPath(const char* path)
{
    char* resolved = ::realpath(path, nullptr);
    if (!resolved)
        return path;
    std::string result = resolved;
    std::free(resolved);
    return result;
}

std::string findBundle()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&BundleLocation::fromLibraryPath), &info) || !info.dli_fname)
        return std::string();
    const std::string library = realPath(info.dli_fname);
    const std::string name = library.substr(library.rfind('/') + 1);
    std::string bundle = BundleLocation::fromLibraryPath(library);
    // A library copied out of its bundle would otherwise open a black panel
    // and list no factory patches without a word.
    const std::string advice = "; keep the library inside its .vst bundle\n";
    if (bundle.empty())
    {
        *problemLineText = "Could not determine bundle location.\n";
        *problemText = name + ": no images and no factory patches: no bundle holds " + library + advice;
    }
    else if (!isDirectory(bundle + "/Contents/Resources"))
    {
        *problemText = name + ": no images and no factory patches in " + bundle + "/Contents/Resources" + advice;
    }
    problemTold = problemText->empty();
    return bundle;
}

// Several plug-in instances, possibly built on different host threads,
// share the one answer; it is never released.
const std::string& knownBundle()
{
    if (!bundleKnown)
    {
        bundlePath = findBundle();
        bundleKnown = true;
    }
    return bundlePath;
}
} // namespace

std::string BundleLocation::fromLibraryPath(const std::string& libraryPath)
{
    std::string path = libraryPath;
    for (int cut = 0; cut < 3; ++cut)
    {
        std::string::size_type slash = path.rfind('/');
        if (slash == std::string::npos)
            return std::string();
        path.erase(slash);
    }
    return path;
}

std::string BundleLocation::path()
{
    std::lock_guard<ForkSafeMutex> lock(bundleMutex);
    const std::string& bundle = knownBundle();
    // Once per process, on standard error where a host's log shows it.
    if (!problemTold)
    {
        std::fputs(problemLineText->c_str(), stdout);
        std::fputs(problemText->c_str(), stderr);
        problemTold = true;
    }
    return bundle;
}

std::string BundleLocation::quietPath()
{
    std::lock_guard<ForkSafeMutex> lock(bundleMutex);
    return knownBundle();
}

std::string BundleLocation::resourcesPath()
{
    std::string bundle = path();
    return bundle.empty() ? bundle : bundle + "/Contents/Resources";
}

void BundleLocation::setPath(const std::string& newPath)
{
    std::lock_guard<ForkSafeMutex> lock(bundleMutex);
    bundlePath = newPath;
    bundleKnown = true;
    problemTold = true;
}

bool BundleLocation::hasResources()
{
    const std::string resources = resourcesPath();
    return !resources.empty() && isDirectory(resources);
}
