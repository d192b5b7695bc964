#include "patches/PatchFileIo.h"

#include "Source/shared/FileAccess.h"
#include "Source/shared/Utf8.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

std::uint32_t readBigEndian32(const unsigned char* bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
           std::uint32_t(bytes[3]);
}

std::uint32_t readLittleEndian32(const unsigned char* bytes)
{
    return (std::uint32_t(bytes[3]) << 24) | (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[1]) << 8) |
           std::uint32_t(bytes[0]);
}

void appendBigEndian32(ByteVector& out, std::uint32_t value)
{
    out.push_back(static_cast<unsigned char>(value >> 24));
    out.push_back(static_cast<unsigned char>(value >> 16));
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

void appendBytes(ByteVector& out, const void* bytes, std::size_t n)
{
    const auto* first = static_cast<const unsigned char*>(bytes);
    if (n > 0)
        out.insert(out.end(), first, first + n);
}

void appendZeros(ByteVector& out, std::size_t n)
{
    out.insert(out.end(), n, 0);
}

float floatFromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float unitValue(float value)
{
    if (std::isnan(value))
        return 0.0f;
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

void copyNameField(char* out, std::size_t fieldSize, const unsigned char* field)
{
    std::memcpy(out, field, fieldSize);
    out[fieldSize - 1] = '\0';
}

namespace
{
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    void release() { m_fd = -1; }
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool writeFully(int fd, const unsigned char* bytes, std::size_t n)
{
    while (n > 0)
    {
        const ssize_t put = ::write(fd, bytes, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
        {
            // No byte taken and no error given: nowhere left to put them.
            if (put == 0)
                errno = ENOSPC;
            return false;
        }
        bytes += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

// Opens a regular file for reading and tells its size.
int openRegularFile(const std::string& path, std::uint64_t* size)
{
    // Non-blocking, so that a named pipe given a patch name cannot stall the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        ::close(fd);
        return -1;
    }
    *size = static_cast<std::uint64_t>(status.st_size);
    return fd;
}

std::atomic<std::uint64_t> temporaryCounter{0};

constexpr char kTemporaryMark[] = ".~";
constexpr std::size_t kSuffixLength = 16;

bool isSuffix(const std::string& text)
{
    return text.size() == kSuffixLength && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Beside the target, so that the rename stays within one file system and
// atomic. The temporary ends in an extension no patch format has, so a scan
// that meets one ignores it.
std::string temporaryName(const std::string& target)
{
    return target + kTemporaryMark + uniqueSuffix();
}

// Creates a temporary for target and locks it for as long as fd stays open:
// a writer killed while it writes lets the lock go, and the next write of
// target removes what it left. A name a cleaner removed before the lock was
// taken is given up for another.
int createLockedTemporary(const std::string& target, std::string& temporary)
{
    constexpr int kMostNames = 16;
    for (int attempt = 0; attempt < kMostNames; ++attempt)
    {
        temporary = temporaryName(target);
        FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (file.get() < 0 && errno != EEXIST)
            return -1;
        if (file.get() < 0)
            continue;
        struct stat opened;
        struct stat named;
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0 && errno != ENOLCK && errno != EOPNOTSUPP)
            continue;
        if (::fstat(file.get(), &opened) == 0 && ::lstat(temporary.c_str(), &named) == 0 && sameFile(opened, named))
        {
            const int fd = file.get();
            file.release();
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// Removes the temporaries of target that writers killed while writing left
// behind: those whose lock can be had, as a live writer holds its own.
void removeAbandonedTemporaries(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string prefix = target.substr(slash == std::string::npos ? 0 : slash + 1) + kTemporaryMark;
    DIR* directory = ::opendir(folder.c_str());
    if (!directory)
        return;
    while (const dirent* entry = ::readdir(directory))
    {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0 || !isSuffix(name.substr(prefix.size())))
            continue;
        const std::string path = (slash == std::string::npos ? std::string() : folder) + name;
        FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat opened;
        struct stat named;
        if (file.get() >= 0 && ::flock(file.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(file.get(), &opened) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && sameFile(opened, named))
            ::unlink(path.c_str());
    }
    ::closedir(directory);
}
} // namespace

std::string uniqueSuffix()
{
    // The instrument and the effect each carry their own copy of this code
    // into one process, and other processes write the same files, so
    // neither a process id nor a counter of ours tells the writers apart;
    // random bits do.
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits))
    {
        // Without the kernel's randomness: what differs between writers.
        bits = static_cast<std::uint64_t>(::getpid()) << 40 ^
               static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               reinterpret_cast<std::uintptr_t>(&temporaryCounter) ^
               temporaryCounter.fetch_add(1) * 0x9E3779B97F4A7C15u;
    }
    char suffix[kSuffixLength + 1];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(bits));
    return suffix;
}

bool readWholeFile(const std::string& path, ByteVector* out, std::uint64_t maxSize)
{
    out->clear();
    std::uint64_t size = 0;
    FileDescriptor file(openRegularFile(path, &size));
    if (file.get() < 0 || size > maxSize)
        return false;
    out->resize(static_cast<std::size_t>(size));
    if (!FileAccess::readFully(file.get(), out->data(), out->size()))
    {
        out->clear();
        return false;
    }
    return true;
}

bool readFileStart(const std::string& path, std::size_t n, ByteVector* out, std::uint64_t* fileSize)
{
    out->clear();
    std::uint64_t size = 0;
    FileDescriptor file(openRegularFile(path, &size));
    if (file.get() < 0)
        return false;
    *fileSize = size;
    out->resize(static_cast<std::size_t>(size < n ? size : n));
    if (!FileAccess::readFully(file.get(), out->data(), out->size()))
    {
        out->clear();
        return false;
    }
    return true;
}

bool writeFileReplacing(const std::string& path, const ByteVector& bytes, const std::string& temporariesOf)
{
    // Renaming over a link would replace the link, not the file the user
    // keeps elsewhere.
    const std::string target = linkTarget(path);
    if (target.empty())
    {
        errno = ELOOP;
        return false;
    }
    const std::string owner = temporariesOf.empty() ? target : temporariesOf;
    removeAbandonedTemporaries(owner);
    std::string temporary;
    FileDescriptor file(createLockedTemporary(owner, temporary));
    if (file.get() < 0)
        return false;
    // The lock on the temporary lasts until it has its final name: closing
    // the file to see a late error must not let a cleaner take it first.
    const FileDescriptor lock(::dup(file.get()));
    // A file the user kept private stays private. Where the file system has
    // no modes to set, the write still goes on.
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(file.get(), existing.st_mode & 0777);
    bool written = lock.get() >= 0 && writeFully(file.get(), bytes.data(), bytes.size()) && ::fsync(file.get()) == 0;
    int error = errno;
    // A full disk may show only when the file is closed.
    if (!file.close() && written)
    {
        written = false;
        error = errno;
    }
    if (written && std::rename(temporary.c_str(), target.c_str()) == 0)
        return true;
    if (written)
        error = errno;
    ::unlink(temporary.c_str());
    // The caller tells the user why.
    errno = error;
    return false;
}

std::string linkTarget(const std::string& path)
{
    // As many links as the system itself follows before it gives up.
    constexpr int kMaxLinks = 40;
    std::string current = path;
    for (int links = 0; links <= kMaxLinks; ++links)
    {
        struct stat status;
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return current;
        char buffer[4096];
        const ssize_t length = ::readlink(current.c_str(), buffer, sizeof buffer);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer)
            return std::string();
        std::string next(buffer, static_cast<std::size_t>(length));
        if (next[0] != '/')
        {
            const std::size_t slash = current.rfind('/');
            next = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + next;
        }
        current = next;
    }
    return std::string();
}

std::string keepBackup(const std::string& target, bool& moved)
{
    constexpr char kBackupSuffix[] = "._bk";
    // After this many the file is left alone.
    constexpr int kMaxBackups = 100;
    moved = false;
    struct stat status;
    if (::lstat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::string();
    for (int n = 1; n <= kMaxBackups; ++n)
    {
        const std::string backup = target + kBackupSuffix + (n == 1 ? std::string() : std::to_string(n));
        struct stat taken;
        if (::lstat(backup.c_str(), &taken) == 0)
            continue;
        if (::link(target.c_str(), backup.c_str()) == 0)
            return backup;
        if (errno == EEXIST)
            continue;
        // Some file systems have no second names, and a file the user cannot
        // read may not be linked; it may still be moved.
        if (std::rename(target.c_str(), backup.c_str()) == 0)
        {
            moved = true;
            return backup;
        }
        return std::string();
    }
    return std::string();
}

bool fileExists(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

bool isDirectory(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string unreadableReason(const std::string& path, int error)
{
    if (error != 0)
        return std::strerror(error);
    return isDirectory(path) ? "it is a folder" : "it is not a regular file";
}

std::string safePatchFileName(const std::string& name)
{
    constexpr std::size_t kMaxNameBytes = 200;
    std::string safe;
    for (char c : name)
    {
        const auto byte = static_cast<unsigned char>(c);
        const bool unsafe = c == '/' || byte < 0x20 || byte == 0x7F || (safe.empty() && c == '.');
        safe += unsafe ? '_' : c;
    }
    safe.resize(Utf8::cutLength(safe.data(), safe.size(), kMaxNameBytes));
    return safe.empty() ? std::string("Empty") : safe;
}
