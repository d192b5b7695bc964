#pragma once

#include <string>

// An advisory lock on a folder for the object's life, which the writers of
// a file in it take in turn: other processes, and the other deliverable's
// library in this process, whose lock is an open file of its own. A child
// the process forks never keeps it: the lock lives as long as its writer.
// Where the file system has no such locks the writer goes on without one
// rather than hang; where a holder keeps it far longer than any write takes,
// it is contended and the writer must not write as if it held it.
class FolderLock
{
public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return m_held; }
    // Another writer kept it through the whole wait.
    bool contended() const { return m_contended; }

private:
    int m_fd = -1;
    int m_slot = -1;
    bool m_held = false;
    bool m_contended = false;
};
