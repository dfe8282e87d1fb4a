#include "eventlog/log_format.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace vexmon {

int fileCauseFromErrno(int error)
{
    switch (error) {
    case 0: return 0;
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kFileBadPath;
    case EMFILE:
    case ENFILE: return kFileTooManyOpen;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return kFileAccessDenied;
    case EBADF: return kFileInvalidHandle;
    case EBUSY: return kFileRemoveCurrentDir;
    case ESPIPE:
    case EOVERFLOW: return kFileBadSeek;
    case EIO: return kFileHardIo;
    case EWOULDBLOCK: return kFileSharingViolation;
    case ENOLCK:
    case EDEADLK: return kFileLockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kFileDiskFull;
    default: return kFileGeneric;
    }
}

int fileCauseOfOpen(int error, const QString& path)
{
    if (error == ENOENT && !QFileInfo(path).absoluteDir().exists()) return kFileBadPath;
    return fileCauseFromErrno(error);
}

}  // namespace vexmon
