"""A small FUSE file system of printer stand-ins that fail on purpose.

    faultfs.py MOUNTPOINT

Every file keeps what was written to it (appended), and reads give it back:
  ok        takes every byte
  eacces    refuses the open with EACCES
  ebusy     refuses the open with EBUSY
  eio       fails every write with EIO
  fail128   takes 128 bytes, then fails every write with EIO
  short     takes at most 3 bytes a write (a short write each time)
Mounted with direct_io so each write of the sender reaches us as it was made.
"""
import errno
import stat
import sys
import threading
import time

from fusepy import FUSE, FuseOSError, Operations

FILES = ("ok", "eacces", "ebusy", "eio", "fail128", "short")


class FaultFS(Operations):
    def __init__(self):
        self.data = {"/" + name: bytearray() for name in FILES}
        self.lock = threading.Lock()
        self.now = time.time()

    def getattr(self, path, fh=None):
        if path == "/":
            return dict(st_mode=stat.S_IFDIR | 0o755, st_nlink=2)
        if path not in self.data:
            raise FuseOSError(errno.ENOENT)
        with self.lock:
            size = len(self.data[path])
        return dict(st_mode=stat.S_IFREG | 0o666, st_nlink=1, st_size=size,
                    st_mtime=self.now, st_atime=self.now, st_ctime=self.now)

    def readdir(self, path, fh):
        return [".", ".."] + list(FILES)

    def open(self, path, flags):
        if path == "/eacces":
            raise FuseOSError(errno.EACCES)
        if path == "/ebusy":
            raise FuseOSError(errno.EBUSY)
        if path not in self.data:
            raise FuseOSError(errno.ENOENT)
        return 0

    def read(self, path, size, offset, fh):
        with self.lock:
            return bytes(self.data[path][offset:offset + size])

    def write(self, path, chunk, offset, fh):
        with self.lock:
            stored = self.data[path]
            if path == "/eio" or (path == "/fail128" and len(stored) >= 128):
                raise FuseOSError(errno.EIO)
            if path == "/short":
                chunk = chunk[:3]
            stored.extend(chunk)
            return len(chunk)

    def truncate(self, path, length, fh=None):
        with self.lock:
            del self.data[path][length:]


if __name__ == "__main__":
    FUSE(FaultFS(), sys.argv[1], foreground=True, direct_io=True, nothreads=True)
