/*
 * Keeps one expanded GuiLayout per configuration name for the whole process, counted by a single
 * user count shared across all configurations, with one recursive mutex guarding every step.
 */
#include "editor/layout/SharedLayout.h"

#include "dsp/Lasting.h"

#include <map>
#include <memory>

namespace
{
// Made as the library loads, so that no first use makes it.
ForkSafeRecursiveMutex walking;

ForkSafeRecursiveMutex& layoutMutex()
{
    return walking;
}

int users = 0;
std::map<std::string, std::unique_ptr<GuiLayout>>& expansions()
{
    static Lasting<std::map<std::string, std::unique_ptr<GuiLayout>>> made;
    return *made;
}
} // namespace

const std::vector<LayoutConfiguration>& SharedLayout::configurations()
{
    std::lock_guard<ForkSafeRecursiveMutex> guard(layoutMutex());
    static const Lasting<std::vector<LayoutConfiguration>> offered([] {
        GuiLayout layout;
        // Whatever the first call gets, an empty list included, stays for the process; a failed
        // load is not retried.
        return layout.load() ? layout.getConfigurations() : std::vector<LayoutConfiguration>();
    }());
    return *offered;
}

GuiLayout* SharedLayout::acquire(const std::string& configurationName)
{
    std::lock_guard<ForkSafeRecursiveMutex> guard(layoutMutex());
    std::unique_ptr<GuiLayout>& expansion = expansions()[configurationName];
    // A failed load leaves no empty entry behind, so a later acquire tries again.
    if (!expansion)
    {
        auto made = std::make_unique<GuiLayout>();
        if (!made->load())
        {
            expansions().erase(configurationName);
            return nullptr;
        }
        made->buildLayout(configurationName);
        expansion = std::move(made);
    }
    // Only successful acquires count, and one count covers all configurations, so every expansion
    // lives until the last release of any.
    ++users;
    return expansion.get();
}

void SharedLayout::release()
{
    std::lock_guard<ForkSafeRecursiveMutex> guard(layoutMutex());
    // A release without a matching acquire is ignored.
    if (users == 0)
        return;
    if (--users == 0)
    {
        expansions().clear();
        return;
    }
    // No walk is under way: each holds the lock.
    for (auto& [name, expansion] : expansions())
        expansion->releaseWrappers();
}

std::unique_lock<ForkSafeRecursiveMutex> SharedLayout::lock()
{
    return std::unique_lock<ForkSafeRecursiveMutex>(layoutMutex());
}
