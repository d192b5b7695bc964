/*
 * Each snapshot lives in a shared_ptr that is read and written with the atomic free functions. A
 * reader gets either the whole old list or the whole new one, and keeps it alive while a
 * replacement goes on.
 */
#include "Source/ProgramList.h"

#include <atomic>
#include <utility>

ProgramList::ProgramList()
    : m_currentBank(std::make_shared<const Bank>()), m_banks(std::make_shared<const std::vector<BankInfo>>())
{
}

std::shared_ptr<const ProgramList::Bank> ProgramList::currentBank() const
{
    return std::atomic_load(&m_currentBank);
}

std::shared_ptr<const std::vector<BankInfo>> ProgramList::banks() const
{
    return std::atomic_load(&m_banks);
}

void ProgramList::setCurrentBank(const BankInfo& info, Patches patches)
{
    std::atomic_store(&m_currentBank, std::make_shared<const Bank>(Bank{info, std::move(patches)}));
}

void ProgramList::replaceCurrentBank(const std::shared_ptr<const Bank>& expected, const BankInfo& info,
                                     Patches patches)
{
    // On failure the compare-exchange writes the present bank into seen, so this local copy spares
    // the caller's expected; a mismatch just drops the new bank.
    std::shared_ptr<const Bank> seen = expected;
    std::atomic_compare_exchange_strong(&m_currentBank, &seen,
                                        std::make_shared<const Bank>(Bank{info, std::move(patches)}));
}

void ProgramList::setBanks(std::vector<BankInfo> banks)
{
    std::atomic_store(&m_banks, std::make_shared<const std::vector<BankInfo>>(std::move(banks)));
}
