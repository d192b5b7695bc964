/*
 * Gives an owner without a patch library its defaults: no current bank, no patch found or listed,
 * nothing done on a load, and patch files saved as effect program files.
 */
#include "Source/state/ZentrovaStateOwner.h"

#include "patches/PatchTypeBits.h"

ZentrovaStateOwner::~ZentrovaStateOwner() = default;

std::string ZentrovaStateOwner::getCurrentBankAddress() const
{
    return std::string();
}

void ZentrovaStateOwner::selectBank(const std::string&) {}

void ZentrovaStateOwner::patchLoaded(ZentrovaState&) {}

bool ZentrovaStateOwner::engineReads(const ZentrovaState&) const
{
    // With false, waitForEngine returns at once and a loaded state is written right after a
    // switch.
    return false;
}

bool ZentrovaStateOwner::findLibraryPatch(const Uuid&, PatchInfo&)
{
    return false;
}

int ZentrovaStateOwner::showLibraryPatch(const PatchInfo&)
{
    return 0;
}

bool ZentrovaStateOwner::findListedPatch(const ZentrovaState&, PatchInfo&)
{
    return false;
}

ZentrovaStateOwner::PatchFileSettings ZentrovaStateOwner::getPatchFileSettings() const
{
    // Files in other formats are kept aside rather than removed.
    return PatchFileSettings{kFileTypeFxp | kFileTypeEffect, true, false};
}
