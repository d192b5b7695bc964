/*
 * Routes alerts to a replaceable handler held in an atomic pointer, falling back to a default that
 * prints to standard error and answers every skip-or-stop question with Skip All. deferAlert
 * queues alerts under a mutex, and showDeferredAlerts later shows them through whichever handler
 * is current.
 */
#include "Source/shared/Alerts.h"

#include "dsp/ForkSafe.h"
#include "dsp/Lasting.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace
{
Lasting<AlertHandler> defaultHandler;
// Starts at the default, so showAlert and askSkipStop always have a handler to call.
std::atomic<AlertHandler*> currentHandler{defaultHandler.get()};

const char* orEmpty(const char* text)
{
    // Null texts print and queue as empty strings.
    return text != nullptr ? text : "";
}

ForkSafeMutex deferredMutex;
Lasting<std::vector<std::pair<std::string, std::string>>> deferredAlerts;
std::vector<std::pair<std::string, std::string>>& deferred = *deferredAlerts;
} // namespace

AlertHandler::~AlertHandler() = default;

void AlertHandler::showAlert(const char* message, const char* informative)
{
    std::fprintf(stderr, "Zentrova2: %s\n%s\n", orEmpty(message), orEmpty(informative));
}

int AlertHandler::askSkipStop(const char* title, const char* message)
{
    std::fprintf(stderr, "Zentrova2: %s\n%s\n(answered: Skip All)\n", orEmpty(title), orEmpty(message));
    return kAnswerSkipAll;
}

AlertHandler* setAlertHandler(AlertHandler* handler)
{
    // A null handler restores the default; returning null when the previous handler was the
    // default lets a caller pass the result back to restore the earlier state.
    AlertHandler* previous = currentHandler.exchange(handler != nullptr ? handler : defaultHandler.get(),
                                                     std::memory_order_acq_rel);
    return previous == defaultHandler.get() ? nullptr : previous;
}

void showAlert(const char* message, const char* informative)
{
    currentHandler.load(std::memory_order_acquire)->showAlert(message, informative);
}

int askSkipStop(const char* title, const char* message)
{
    return currentHandler.load(std::memory_order_acquire)->askSkipStop(title, message);
}

void deferAlert(const char* message, const char* informative)
{
    std::lock_guard<ForkSafeMutex> lock(deferredMutex);
    deferred.emplace_back(orEmpty(message), orEmpty(informative));
}

void showDeferredAlerts()
{
    // Taken whole before any is shown: an alert's window idles the editor,
    // which must find nothing left to show again.
    std::vector<std::pair<std::string, std::string>> due;
    {
        std::lock_guard<ForkSafeMutex> lock(deferredMutex);
        // The lock is released before any alert is shown, so an alert deferred while one is
        // showing waits for the next call.
        due.swap(deferred);
    }
    for (const auto& alert : due)
        showAlert(alert.first.c_str(), alert.second.c_str());
}
