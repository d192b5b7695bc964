#pragma once

#include <string>

// An advisory lock on a folder for the object's life, which the writers of
// a file in it take in turn: other processes, and the other deliverable's
// library in this process, whose lock is an open file of its own. Where the
// file system has no such locks, or a holder keeps it far longer than any
// write takes, the writer goes on without it rather than hang.
class FolderLock
{
public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};
