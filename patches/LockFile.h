#pragma once

#include <string>

// An advisory lock on a file that only the writers of another file use,
// for the object's life: other processes, and the other deliverable's
// library in this process, take it in turn, each through an open file of
// its own. The file is made when missing and stays. Where it cannot be
// opened, or the file system has no such locks, the writer goes on
// without one rather than hang; where a holder keeps it far longer than
// any write takes, it is contended and the writer must not write as if it
// held it. A child the process forks never keeps it: the lock lives as
// long as its writer.
class LockFile
{
public:
    explicit LockFile(const std::string& path);
    ~LockFile();

    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    bool held() const { return m_held; }
    // Another writer kept it through the whole wait.
    bool contended() const { return m_contended; }
    // The file could be opened but not locked: the file system has no locks.
    bool unlockable() const { return m_unlockable; }

private:
    int m_fd = -1;
    int m_slot = -1;
    bool m_held = false;
    bool m_contended = false;
    bool m_unlockable = false;
};
